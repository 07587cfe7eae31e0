// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import "../../test/dom";
import { drawFace, ProfileAvatar } from "./ProfileAvatar";

// jsdom decodes no pictures: this stand-in decodes every src but "broken"
class FakeImage {
  static made: FakeImage[] = [];
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor() {
    FakeImage.made.push(this);
  }
  set src(value: string) {
    queueMicrotask(() => (value === "broken" ? this.onerror?.() : this.onload?.()));
  }
}

describe("ProfileAvatar", () => {
  it("draws the face and then the hat layer, scaled without smoothing", () => {
    const drawImage = vi.fn();
    const context = { clearRect: vi.fn(), drawImage, imageSmoothingEnabled: true };
    const canvas = { getContext: () => context } as unknown as HTMLCanvasElement;
    const skin = {} as CanvasImageSource;
    expect(drawFace(canvas, skin)).toBe(true);
    expect(context.imageSmoothingEnabled).toBe(false);
    expect(drawImage.mock.calls).toEqual([
      [skin, 8, 8, 8, 8, 0, 0, 32, 32],
      [skin, 40, 8, 8, 8, 0, 0, 32, 32],
    ]);
  });

  it.each([
    { case: "no skin", skin: undefined, face: false },
    { case: "a picture that fails to decode", skin: "broken", face: false },
    { case: "a decoded skin", skin: "data:image/png;base64,AA", face: true },
  ])("shows the face only for $case", async ({ skin, face }) => {
    vi.stubGlobal("Image", FakeImage);
    HTMLCanvasElement.prototype.getContext = (() => ({ clearRect() {}, drawImage() {} })) as never;
    render(<ProfileAvatar skin={skin} />);
    await act(async () => {});
    const canvas = document.querySelector<HTMLCanvasElement>('canvas[aria-label="Gesicht deines Skins"]')!;
    expect(canvas.hidden).toBe(!face);
    expect(document.querySelector(".profile-avatar-icon") !== null).toBe(!face);
    vi.unstubAllGlobals();
  });

  it("hides the old face when the skin changes until the new one is decoded", async () => {
    vi.stubGlobal("Image", FakeImage);
    HTMLCanvasElement.prototype.getContext = (() => ({ clearRect() {}, drawImage() {} })) as never;
    const view = render(<ProfileAvatar skin="data:image/png;base64,AA" />);
    await act(async () => {});
    view.rerender(<ProfileAvatar skin="broken" />);
    expect(document.querySelector(".profile-avatar-icon")).not.toBeNull();
    await act(async () => {});
    expect(document.querySelector(".profile-avatar-icon")).not.toBeNull();
    vi.unstubAllGlobals();
  });
});
