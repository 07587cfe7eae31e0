// @vitest-environment jsdom
import { render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import "../../test/dom";
import { SkinStage } from "./SkinStage";

globalThis.ResizeObserver ??= class {
  observe() {}
  disconnect() {}
  unobserve() {}
} as never;

describe("SkinStage", () => {
  it("shows the fallback text in place of the canvas without WebGL", async () => {
    render(<SkinStage skin={null} motion />);
    const canvas = screen.getByLabelText("3D-Skin · links und rechts ziehen oder Pfeiltasten zum Drehen");
    await waitFor(() => expect(screen.getByText("3D benötigt WebGL")).toBeTruthy(), { timeout: 10_000 });
    expect((canvas as HTMLCanvasElement).hidden).toBe(true);
    expect(screen.getByRole("button", { name: "Skin zurückdrehen" })).toBeTruthy();
  });
});
