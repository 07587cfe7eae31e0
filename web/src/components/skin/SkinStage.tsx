// The player's skin as a 3D figure on a small stage. The viewer library and the 3D engine are
// loaded the first time a stage shows; without WebGL the stage shows a text instead.
import { RotateCcw, UserRound } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { BannerSelection } from "../../logic/records";
import { makeFallbackSkin } from "./fallbackSkin";
import { DRAG_RADIANS_PER_PIXEL, KEY_TURN, restYaw } from "./skinMotion";
import type { StageViewer } from "./skinViewer";
import "./skin.css";

export type CapeTexture = (banner: BannerSelection) => HTMLCanvasElement | undefined;

export interface SkinStageProps {
  skin?: string | null;
  model?: "default" | "slim";
  motion: boolean;
  tracking?: boolean;
  strength?: number;
  banner?: BannerSelection;
  showBack?: boolean;
  /** Draws a banner as a cape texture; without it no cape is worn. */
  capeTexture?: CapeTexture;
}

const loadViewer = () => import("./skinViewer");

const reducedMotion =
  typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia("(prefers-reduced-motion: reduce)")
    : undefined;

export function SkinStage(props: SkinStageProps) {
  const { skin, model, showBack = false } = props;
  const stage = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const viewer = useRef<StageViewer | null>(null);
  const drag = useRef<{ id: number; lastX: number } | null>(null);
  const pointer = useRef<{ x: number; y: number } | undefined>(undefined);
  const [fallback, setFallback] = useState(false);

  // the running animation reads the latest inputs without a new viewer
  const latest = useRef(props);
  latest.current = props;
  const animate = () => latest.current.motion && !reducedMotion?.matches;

  const capeFor = (banner: BannerSelection | undefined) =>
    banner && banner.preset !== "none" ? latest.current.capeTexture?.(banner) : undefined;

  useEffect(() => {
    const stageElement = stage.current;
    const canvasElement = canvas.current;
    if (!stageElement || !canvasElement) return;
    let gone = false;
    const cleanups: (() => void)[] = [];
    setFallback(false);

    const listen = (target: EventTarget, type: string, handler: (event: Event) => void) => {
      target.addEventListener(type, handler);
      cleanups.push(() => target.removeEventListener(type, handler));
    };

    void (async () => {
      try {
        const { StageViewer, applyBannerCape } = await loadViewer();
        if (gone) return;
        const created = new StageViewer(
          canvasElement,
          stageElement.clientWidth || 300,
          stageElement.clientHeight || 400,
          restYaw(showBack),
          {
            animate,
            strength: () => latest.current.strength ?? 1,
            tracking: () => latest.current.tracking ?? true,
            pointer: () => pointer.current,
            dragging: () => drag.current !== null,
            rect: () => stageElement.getBoundingClientRect(),
          },
        );
        viewer.current = created;
        cleanups.push(() => {
          viewer.current = null;
          created.dispose();
        });
        const hide = () => created.setHidden(document.visibilityState === "hidden");
        hide();
        listen(document, "visibilitychange", hide);

        // the pointer only shows while the head follows it
        const pointerAt = (position: { x: number; y: number } | undefined) => {
          pointer.current = position;
          if (animate() && (latest.current.tracking ?? true)) created.invalidate();
        };
        listen(window, "pointermove", (event) => {
          const move = event as MouseEvent;
          pointerAt({ x: move.clientX, y: move.clientY });
        });
        listen(window, "blur", () => pointerAt(undefined));
        listen(document.documentElement, "pointerleave", () => pointerAt(undefined));
        if (reducedMotion) listen(reducedMotion, "change", () => created.invalidate());
        const observer = new ResizeObserver(() => {
          const width = stageElement.clientWidth;
          const height = stageElement.clientHeight;
          if (width > 0 && height > 0) created.setSize(width, height);
        });
        observer.observe(stageElement);
        cleanups.push(() => observer.disconnect());

        await created.loadSkin(skin || makeFallbackSkin(), model);
        if (gone) return;
        applyBannerCape(created, capeFor(latest.current.banner));
      } catch {
        if (gone) return;
        // a viewer that could not show its skin is let go at once
        for (const cleanup of cleanups.splice(0).reverse()) cleanup();
        setFallback(true);
      }
    })();

    return () => {
      gone = true;
      for (const cleanup of cleanups.reverse()) cleanup();
    };
    // a new viewer only for another skin, model or side; the rest is read while it runs
  }, [skin, model, showBack]);

  const { banner } = props;
  useEffect(() => {
    const current = viewer.current;
    if (!current) return;
    void loadViewer().then(({ applyBannerCape }) => {
      if (viewer.current === current) applyBannerCape(current, capeFor(banner));
    });
  }, [banner]);

  const { motion, tracking, strength } = props;
  useEffect(() => viewer.current?.invalidate(), [motion, tracking, strength]);

  function pointerDown(event: PointerEvent<HTMLCanvasElement>) {
    if (event.button !== 0 || !viewer.current) return;
    viewer.current.cancelTurn();
    drag.current = { id: event.pointerId, lastX: event.clientX };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  }

  function pointerMove(event: PointerEvent<HTMLCanvasElement>) {
    const current = drag.current;
    if (!current || current.id !== event.pointerId || !viewer.current) return;
    viewer.current.turnBy((event.clientX - current.lastX) * DRAG_RADIANS_PER_PIXEL);
    current.lastX = event.clientX;
  }

  const endDrag = (event: PointerEvent<HTMLCanvasElement>) => {
    if (drag.current?.id === event.pointerId) drag.current = null;
  };

  function keyDown(event: KeyboardEvent<HTMLCanvasElement>) {
    const current = viewer.current;
    if (!current) return;
    if (event.key === "ArrowLeft") current.turnBy(-KEY_TURN);
    else if (event.key === "ArrowRight") current.turnBy(KEY_TURN);
    else if (event.key === "Home") current.turnToRest(animate());
    else return;
    event.preventDefault();
  }

  return (
    <div className="skin-stage" ref={stage}>
      <div className="skin-halo" aria-hidden="true" />
      <div className="skin-platform" aria-hidden="true" />
      <canvas
        ref={canvas}
        className="skin-canvas"
        tabIndex={0}
        aria-label="3D-Skin · links und rechts ziehen oder Pfeiltasten zum Drehen"
        hidden={fallback}
        onPointerDown={pointerDown}
        onPointerMove={pointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={endDrag}
        onKeyDown={keyDown}
      />
      {fallback && (
        <div className="skin-fallback">
          <UserRound size={64} aria-hidden="true" />
          <span>3D benötigt WebGL</span>
        </div>
      )}
      <button
        type="button"
        className="icon-button skin-reset"
        title="Skin zurückdrehen"
        aria-label="Skin zurückdrehen"
        onClick={() => viewer.current?.turnToRest(animate())}
      >
        <RotateCcw size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
