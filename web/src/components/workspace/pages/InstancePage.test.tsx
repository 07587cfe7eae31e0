// @vitest-environment jsdom
import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import type { LauncherInstance } from "../../../logic/records";
import "../../../test/dom";
import type { ContentSort } from "../display";
import type { NavigationActions } from "../launcherApi";
import type { ContentOperations, InstanceFiles } from "../../content/useContentOperations";
import { InstancePage } from "./InstancePage";

const instance = (n: number): LauncherInstance => ({
  id: `67e55044-10b1-426f-9247-00000000000${n}`,
  name: `Welt ${n}`,
  version: "26.3",
  loader: "fabric",
  memory: 4,
  cover: "alpine",
  createdAt: "2026-01-01T10:00:00.000Z",
  content: [],
  lumoPack: false,
  lumoDisabled: [],
  missingPresetMods: [],
});

function Owner({ shown }: { shown: LauncherInstance }) {
  const [tab, setTab] = useState<"content" | "settings">("content");
  const [sort, setSort] = useState<ContentSort>("name-asc");
  return (
    <InstancePage
      instance={shown}
      busy={false}
      documents={{ updateInstance: () => {} }}
      navigation={{} as NavigationActions}
      notices={{ showNotice: () => {} }}
      content={{} as ContentOperations}
      files={{} as InstanceFiles}
      setPage={() => {}}
      menuOpen={false}
      setMenuOpen={() => {}}
      sort={sort}
      setSort={setSort}
      tab={tab}
      setTab={setTab}
    />
  );
}

const heroes = () => [...document.querySelectorAll(".instance-hero h1")].map((h) => h.textContent);

describe("InstancePage", () => {
  it.each(["content", "settings"])("keeps one hero when the instance changes on the %s tab", (tab) => {
    const view = render(<Owner shown={instance(1)} />);
    if (tab === "settings") fireEvent.click(screen.getByRole("tab", { name: "Einstellungen" }));
    for (const n of [2, 3, 1]) {
      view.rerender(<Owner shown={instance(n)} />);
      expect(heroes()).toEqual([`Welt ${n}`]);
    }
    expect(screen.getAllByRole("button", { name: /Spielen/ })).toHaveLength(1);
  });
});
