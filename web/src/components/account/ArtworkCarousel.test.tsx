// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../../test/dom";
import { ArtworkCarousel, SCENE_INTERVAL_MS } from "./ArtworkCarousel";
import { easeTimeOf, fadeSchedule, FADE_MS, FADE_STEPS } from "./crossFade";

function reducedMotion(reduce: boolean) {
  window.matchMedia = ((query: string) => ({ matches: reduce && query.includes("reduce"), media: query })) as never;
}

const credit = () => document.querySelector(".login-credit")?.textContent;
// the inline opacity of each picture ("" where its class alone sets it)
const opacities = () => [...document.querySelectorAll<HTMLImageElement>("img.login-art-picture")].map((p) => p.style.opacity);
const stepped = (opacity: string) => (opacity === "" ? "" : Number(opacity).toFixed(3));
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

  it("cross-fades in even steps of opacity, each the one nearest to CSS ease, then leaves the pictures to their classes", () => {
    reducedMotion(false);
    render(<ArtworkCarousel />);
    expect(opacities()).toEqual(["", "", ""]);
    fireEvent.click(screen.getByRole("button", { name: "Cherry Grove anzeigen" }));
    // the first paint after the change still shows the old picture
    expect(opacities()).toEqual(["1", "0", "0"]);
    const schedule = fadeSchedule();
    expect(schedule.map((step) => step.value * FADE_STEPS)).toEqual(Array.from({ length: FADE_STEPS }, (_, i) => i + 1));
    let elapsed = 0;
    for (const { at, value } of schedule.slice(0, -1)) {
      advance(at - elapsed - 1);
      expect(stepped(opacities()[1]!)).not.toBe(value.toFixed(3));
      advance(1);
      elapsed = at;
      expect(opacities().map(stepped)).toEqual([(1 - value).toFixed(3), value.toFixed(3), "0.000"]);
    }
    // at half the time CSS ease stands at 0.8024: the nearest step is shown
    advance(FADE_MS / 2 - elapsed);
    expect(Number(opacities()[1])).toBeCloseTo(Math.round(0.8024 * FADE_STEPS) / FADE_STEPS, 6);
    expect(easeTimeOf(0.8024033877399112)).toBeCloseTo(0.5, 6);
    advance(FADE_MS / 2);
    expect(opacities()).toEqual(["", "", ""]);
  });

  it("a scene chosen during a fade fades on from the opacities reached", () => {
    reducedMotion(false);
    render(<ArtworkCarousel />);
    fireEvent.click(screen.getByRole("button", { name: "Cherry Grove anzeigen" }));
    const [first, second] = fadeSchedule();
    advance(second!.at);
    const reached = opacities().map(Number);
    expect(reached[1]).toBeCloseTo(second!.value, 6);
    fireEvent.click(screen.getByRole("button", { name: "Alpine Dusk anzeigen" }));
    expect(opacities().map(Number)).toEqual(reached);
    advance(first!.at);
    const moved = opacities().map(Number);
    [reached[0]! * (1 - first!.value), reached[1]! * (1 - first!.value), first!.value].forEach((expected, index) =>
      expect(moved[index]).toBeCloseTo(expected, 6),
    );
    advance(FADE_MS);
    expect(opacities()).toEqual(["", "", ""]);
    expect(document.querySelector("img.login-art-picture.active")?.getAttribute("src")).toBe("/artwork/alpine-dusk.png");
  });

  it("changes the picture at once when the system asks for reduced motion", () => {
    reducedMotion(true);
    render(<ArtworkCarousel />);
    fireEvent.click(screen.getByRole("button", { name: "Alpine Dusk anzeigen" }));
    expect(opacities()).toEqual(["", "", ""]);
    expect(document.querySelector("img.login-art-picture.active")?.getAttribute("src")).toBe("/artwork/alpine-dusk.png");
  });
});
