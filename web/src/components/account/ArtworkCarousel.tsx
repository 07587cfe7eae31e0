// The landscapes on the left of the sign-in screen, changing every 7 s while playing.
import { Pause, Play } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type FocusEvent } from "react";
import { fadeSchedule } from "./crossFade";

export const scenes = [
  { src: "/artwork/overworld.png", name: "Overworld", description: "Minecraft-Landschaft mit Dorf, Fluss und Bergen" },
  { src: "/artwork/cherry-grove.png", name: "Cherry Grove", description: "Kirschblütendorf über einem Fluss im Sonnenaufgang" },
  { src: "/artwork/alpine-dusk.png", name: "Alpine Dusk", description: "Verschneites Bergdorf mit warmen Laternen in der Abenddämmerung" },
] as const;

export const SCENE_INTERVAL_MS = 7000;

const prefersReducedMotion = () =>
  typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
const documentVisible = () => document.visibilityState !== "hidden";

export function ArtworkCarousel() {
  const [active, setActive] = useState(0);
  const [playing, setPlaying] = useState(() => !prefersReducedMotion());
  const [paused, setPaused] = useState(false);
  const [visible, setVisible] = useState(documentVisible);

  useEffect(() => {
    const update = () => setVisible(documentVisible());
    document.addEventListener("visibilitychange", update);
    return () => document.removeEventListener("visibilitychange", update);
  }, []);

  // one one-shot timer, restarted by every change of scene, playing, pause or visibility
  useEffect(() => {
    if (!playing || paused || !visible) return;
    const timer = window.setTimeout(() => setActive((index) => (index + 1) % scenes.length), SCENE_INTERVAL_MS);
    return () => window.clearTimeout(timer);
  }, [active, playing, paused, visible]);

  // The pictures cross-fade in steps (see crossFade.ts); a fade that a new scene interrupts goes on
  // from the opacities reached. Between fades the classes alone set them and nothing repaints.
  const pictures = useRef<(HTMLImageElement | null)[]>([]);
  const shown = useRef<number[]>(scenes.map((_, index) => (index === active ? 1 : 0)));
  useLayoutEffect(() => {
    const from = shown.current;
    const to = scenes.map((_, index) => (index === active ? 1 : 0));
    const show = (value: number) => {
      shown.current = from.map((start, index) => start + (to[index]! - start) * value);
      pictures.current.forEach((picture, index) => {
        if (picture) picture.style.opacity = value === 1 ? "" : String(shown.current[index]);
      });
    };
    if (prefersReducedMotion() || from.every((start, index) => start === to[index])) {
      show(1);
      return;
    }
    // the first paint after the change still shows where the fade starts
    show(0);
    const timers = fadeSchedule().map(({ at, value }) => window.setTimeout(() => show(value), at));
    return () => timers.forEach((timer) => window.clearTimeout(timer));
  }, [active]);

  const leaveFocus = (event: FocusEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setPaused(false);
  };

  const scene = scenes[active]!;
  return (
    <section className="login-art" role="region" aria-label="Minecraft-Landschaften">
      {scenes.map((item, index) => (
        <img
          key={item.src}
          ref={(picture) => {
            pictures.current[index] = picture;
          }}
          className={index === active ? "login-art-picture active" : "login-art-picture"}
          src={item.src}
          alt={item.description}
          decoding="async"
          aria-hidden={index === active ? undefined : true}
          draggable={false}
        />
      ))}
      <div className="login-art-overlay">
        <div className="login-mark">
          <img src="/lumo.svg" alt="" width={26} height={26} />
          <span>KEST</span>
        </div>
        <div className="login-art-copy">
          <p className="eyebrow">DEIN NÄCHSTES KAPITEL</p>
          <h2>
            Deine Welten.
            <br />
            Dein Minecraft.
          </h2>
          <p>
            Mods, Modpacks und eigene Instanzen.
            <br />
            Alles an einem Ort.
          </p>
        </div>
        <div className="login-art-controls">
          <div
            className="login-dots"
            role="group"
            aria-label="Landschaft auswählen"
            onPointerEnter={() => setPaused(true)}
            onPointerLeave={() => setPaused(false)}
            onFocus={() => setPaused(true)}
            onBlur={leaveFocus}
          >
            {scenes.map((item, index) => (
              <button
                key={item.name}
                type="button"
                className="login-dot"
                aria-label={`${item.name} anzeigen`}
                aria-pressed={index === active}
                onClick={() => setActive(index)}
              />
            ))}
          </div>
          <button
            type="button"
            className="icon-button login-play"
            aria-label={playing ? "Bildwechsel pausieren" : "Bildwechsel fortsetzen"}
            title={playing ? "Bildwechsel pausieren" : "Bildwechsel fortsetzen"}
            onClick={() => setPlaying((value) => !value)}
          >
            {playing ? <Pause size={14} /> : <Play size={14} />}
          </button>
        </div>
        <p className="login-credit">{scene.name.toUpperCase()} / KEST CLIENT</p>
      </div>
    </section>
  );
}
