import { describe, expect, it } from "vitest";
import { initialNavigation, navigationReducer } from "./navigation";

describe("navigationReducer", () => {
  const discovering = navigationReducer(initialNavigation, { type: "open-discover", contentType: "shader", targetId: "a" });

  it("opens discover with an empty query at the first page for the target", () => {
    const typed = navigationReducer(discovering, { type: "set", change: { discoverQuery: "sky", discoverOffset: 24 } });
    expect(navigationReducer(typed, { type: "open-discover", contentType: "mod", targetId: undefined })).toMatchObject({
      page: "discover",
      discoverType: "mod",
      targetId: undefined,
      discoverQuery: "",
      discoverOffset: 0,
    });
  });

  it("keeps the discover offset on a page change by an action, resets it by the sidebar", () => {
    const paged = navigationReducer(discovering, { type: "set", change: { discoverOffset: 12 } });
    expect(navigationReducer(paged, { type: "show", page: "settings" }).discoverOffset).toBe(12);
    expect(navigationReducer(paged, { type: "navigate", page: "discover" }).discoverOffset).toBe(0);
  });

  it("opens an instance on its content tab with the menu closed", () => {
    const onSettings = { ...initialNavigation, instanceTab: "settings" as const, instanceMenu: true };
    expect(navigationReducer(onSettings, { type: "open-instance", id: "b" })).toMatchObject({
      page: "instance",
      selectedId: "b",
      instanceTab: "content",
      instanceMenu: false,
    });
  });

  it.each([
    ["the discover target", "a", undefined],
    ["another instance", "b", "a"],
  ])("after removing %s: the library, no dialog, the target kept unless removed", (_name, removed, target) => {
    const open = navigationReducer(discovering, { type: "open-dialog", dialog: "remove" });
    expect(navigationReducer(open, { type: "removed", id: removed })).toMatchObject({ page: "library", dialog: null, targetId: target });
  });
});
