// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../../test/dom";
import { ArtworkCarousel, SCENE_INTERVAL_MS } from "./ArtworkCarousel";

function reducedMotion(reduce: boolean) {
  window.matchMedia = ((query: string) => ({ matches: reduce && query.includes("reduce"), media: query })) as never;
}

const credit = () => document.querySelector(".login-credit")?.textContent;
const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe("ArtworkCarousel", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("moves to the next scene every 7 s and wraps after the last", () => {
    reducedMotion(false);
    render(<ArtworkCarousel />);
    expect(credit()).toBe("OVERWORLD / KEST CLIENT");
    advance(SCENE_INTERVAL_MS - 1);
    expect(credit()).toBe("OVERWORLD / KEST CLIENT");
    advance(1);
    expect(credit()).toBe("CHERRY GROVE / KEST CLIENT");
    advance(SCENE_INTERVAL_MS);
    advance(SCENE_INTERVAL_MS);
    expect(credit()).toBe("OVERWORLD / KEST CLIENT");
    const pictures = [...document.querySelectorAll("img.login-art-picture")];
    expect(pictures.map((p) => p.getAttribute("aria-hidden"))).toEqual([null, "true", "true"]);
  });

  it("restarts the 7 s when a scene is chosen by hand, and pauses while the pointer is over the dots", () => {
    reducedMotion(false);
    render(<ArtworkCarousel />);
    advance(5000);
    fireEvent.click(screen.getByRole("button", { name: "Alpine Dusk anzeigen" }));
    expect(credit()).toBe("ALPINE DUSK / KEST CLIENT");
    expect(screen.getByRole("button", { name: "Alpine Dusk anzeigen" }).getAttribute("aria-pressed")).toBe("true");
    advance(5000);
    expect(credit()).toBe("ALPINE DUSK / KEST CLIENT");
    advance(2000);
    expect(credit()).toBe("OVERWORLD / KEST CLIENT");

    const dots = screen.getByRole("group", { name: "Landschaft auswählen" });
    fireEvent.pointerEnter(dots);
    advance(SCENE_INTERVAL_MS * 3);
    expect(credit()).toBe("OVERWORLD / KEST CLIENT");
    fireEvent.pointerLeave(dots);
    advance(SCENE_INTERVAL_MS);
    expect(credit()).toBe("CHERRY GROVE / KEST CLIENT");
  });

  it("starts paused when the system asks for reduced motion, and plays on request", () => {
    reducedMotion(true);
    render(<ArtworkCarousel />);
    advance(SCENE_INTERVAL_MS * 2);
    expect(credit()).toBe("OVERWORLD / KEST CLIENT");
    fireEvent.click(screen.getByRole("button", { name: "Bildwechsel fortsetzen" }));
    expect(screen.getByRole("button", { name: "Bildwechsel pausieren" })).toBeTruthy();
    advance(SCENE_INTERVAL_MS);
    expect(credit()).toBe("CHERRY GROVE / KEST CLIENT");
  });
});
