// The 3D figure on a stage, loaded on demand with the viewer library and the 3D engine.
import { FunctionAnimation, SkinViewer, type PlayerObject } from "skinview3d";
import { BoxGeometry, BufferAttribute, Vector3, type Mesh } from "three";
import { regionAround, union, type Region } from "./drawRegion";
import { FrameLoop, type Next } from "./frameLoop";
import { motionFrameMs } from "./motionPace";
import {
  capeFaces,
  capeUv,
  headTarget,
  motionOf,
  poseAt,
  restTarget,
  smoothing,
  stepTurn,
  waveCape,
  type Rect,
  type Turn,
} from "./skinMotion";

/** What the running animation reads each frame, so a change needs no new viewer. */
export interface LiveInputs {
  animate(): boolean;
  strength(): number;
  tracking(): boolean;
  pointer(): { x: number; y: number } | undefined;
  dragging(): boolean;
  rect(): Rect;
}

// the head counts as turned to its target once this close (radians)
const HEAD_SETTLED = 1e-3;

function capeGeometry(): BoxGeometry {
  const box = new BoxGeometry(10, 16, 1, 1, 16, 1);
  const uv = box.getAttribute("uv") as BufferAttribute;
  const index = box.getIndex()!;
  box.groups.forEach((group, face) => {
    const rect = capeFaces[face]!;
    const seen = new Set<number>();
    for (let i = group.start; i < group.start + group.count; i++) {
      const vertex = index.getX(i);
      if (seen.has(vertex)) continue;
      seen.add(vertex);
      const [u, v] = capeUv(rect, uv.getX(vertex), uv.getY(vertex));
      uv.setXY(vertex, u, v);
    }
  });
  uv.needsUpdate = true;
  return box;
}

export class StageViewer {
  readonly viewer: SkinViewer;
  private turn: Turn | undefined;
  private readonly restPositions: Float32Array;
  private readonly capeMesh: Mesh;
  private readonly frames: FrameLoop;
  private next: Next = "still";
  // where the last frame drew the figure; none: the whole canvas needs drawing
  private drawn: Region | undefined;
  private readonly point = new Vector3();
  private points: number[] = [];
  // the figure's points in the frame before, and how long ago that was
  private pointsBefore: number[] | undefined;
  private elapsedMs = 0;
  private readonly restored = () => {
    this.drawn = undefined;
    this.frames.invalidate();
  };

  constructor(canvas: HTMLCanvasElement, width: number, height: number, private rest: number, live: LiveInputs) {
    // the library's own loop draws every frame; this stage draws through its FrameLoop instead
    this.viewer = new SkinViewer({
      canvas,
      width,
      height,
      pixelRatio: Math.min(window.devicePixelRatio || 1, 2),
      fov: 32,
      zoom: 0.95,
      renderPaused: true,
      // frames are drawn only on change, and the page repaints the canvas from its buffer
      preserveDrawingBuffer: true,
    });
    const viewer = this.viewer;
    viewer.playerObject.rotation.y = rest;
    viewer.controls.enabled = false;
    viewer.controls.enableRotate = false;
    viewer.controls.enableZoom = false;
    viewer.controls.enablePan = false;
    viewer.autoRotate = false;
    viewer.globalLight.intensity = 1.65;
    viewer.cameraLight.intensity = 0.65;
    viewer.cameraLight.decay = 0;

    this.capeMesh = viewer.playerObject.cape.cape;
    this.capeMesh.geometry.dispose();
    this.capeMesh.geometry = capeGeometry();
    this.restPositions = Float32Array.from(this.capeMesh.geometry.getAttribute("position").array);

    let headYaw = 0;
    let headPitch = 0;
    viewer.animation = new FunctionAnimation((player: PlayerObject, t: number, d: number) => {
      const animate = live.animate();
      const { s, a } = motionOf(animate, live.strength(), t);

      const positions = this.capeMesh.geometry.getAttribute("position") as BufferAttribute;
      waveCape(this.restPositions, positions.array as Float32Array, t, s);
      positions.needsUpdate = true;
      this.capeMesh.geometry.computeVertexNormals();

      const turning = this.turn !== undefined;
      if (this.turn) {
        const { yaw, done } = stepTurn(this.turn, d);
        player.rotation.y = yaw;
        if (done) this.turn = undefined;
      }

      const pose = poseAt(animate, s, a);
      const skin = player.skin;
      skin.leftArm.rotation.z = pose.leftArm.roll;
      skin.leftArm.rotation.x = pose.leftArm.pitch;
      skin.rightArm.rotation.z = pose.rightArm.roll;
      skin.rightArm.rotation.x = pose.rightArm.pitch;
      skin.leftLeg.rotation.x = pose.leftLeg.pitch;
      skin.leftLeg.rotation.z = pose.leftLeg.roll;
      skin.rightLeg.rotation.x = pose.rightLeg.pitch;
      skin.rightLeg.rotation.z = pose.rightLeg.roll;
      skin.body.rotation.z = pose.bodyRoll;
      player.cape.rotation.x = pose.cape.pitch;
      player.cape.rotation.z = pose.cape.roll;

      const target = headTarget(live.pointer(), live.rect(), player.rotation.y, animate && live.tracking() && !live.dragging());
      const k = smoothing(d);
      headYaw += (target.yaw - headYaw) * k;
      headPitch += (target.pitch - headPitch) * k;
      const settled = Math.abs(target.yaw - headYaw) < HEAD_SETTLED && Math.abs(target.pitch - headPitch) < HEAD_SETTLED;
      if (settled && !animate) {
        headYaw = target.yaw;
        headPitch = target.pitch;
      }
      skin.head.rotation.y = headYaw;
      skin.head.rotation.x = headPitch;
      this.next = turning || !settled ? "moving" : animate ? "motion" : "still";
    });
    // installing an animation resets the pose
    viewer.playerObject.rotation.y = rest;

    this.frames = new FrameLoop(
      (d) => {
        viewer.animation!.update(viewer.playerObject, d);
        this.pointsBefore = this.points.slice();
        this.elapsedMs = d * 1000;
        this.render();
        return this.next;
      },
      undefined,
      () => motionFrameMs(this.pointsBefore, this.points, this.elapsedMs),
    );
    canvas.addEventListener("webglcontextrestored", this.restored);
  }

  /** Something the figure shows changed (an input, a setting, a texture): draw it. */
  invalidate() {
    this.frames.invalidate();
  }

  /** Nothing is drawn while hidden. */
  setHidden(hidden: boolean) {
    this.frames.setHidden(hidden);
  }

  setSize(width: number, height: number) {
    this.viewer.setSize(width, height);
    // resizing clears the canvas: draw the same pose again at once
    this.drawn = undefined;
    this.render();
  }

  /** The figure's corners on the canvas, as x, y pairs of CSS pixels. */
  private project(): number[] {
    const { viewer, point } = this;
    viewer.scene.updateMatrixWorld();
    const points = this.points;
    points.length = 0;
    viewer.playerObject.traverseVisible((object) => {
      const mesh = object as Mesh;
      if (!mesh.isMesh) return;
      const positions = mesh.geometry.getAttribute("position");
      for (let i = 0; i < positions.count; i++) {
        point.fromBufferAttribute(positions, i).applyMatrix4(mesh.matrixWorld).project(viewer.camera);
        const inFront = point.z >= -1 && point.z <= 1;
        points.push(inFront ? ((point.x + 1) / 2) * viewer.width : NaN, ((1 - point.y) / 2) * viewer.height);
      }
    });
    return points;
  }

  // Draws only the region of the figure and of its last frame; the pixels outside were cleared by
  // an earlier frame and nothing has drawn there since.
  private render() {
    const { viewer } = this;
    const whole = { left: 0, top: 0, right: viewer.width, bottom: viewer.height };
    const figure = regionAround(this.project(), viewer.width, viewer.height);
    const region = this.drawn ? union(this.drawn, figure) : whole;
    this.drawn = figure;
    const x = region.left;
    const y = viewer.height - region.bottom;
    const width = region.right - region.left;
    const height = region.bottom - region.top;
    viewer.renderer.setScissor(x, y, width, height);
    viewer.renderer.setScissorTest(true);
    const ratio = viewer.renderer.getPixelRatio();
    for (const target of [viewer.composer.renderTarget1, viewer.composer.renderTarget2]) {
      target.scissor.set(Math.floor(x * ratio), Math.floor(y * ratio), Math.ceil(width * ratio), Math.ceil(height * ratio));
      target.scissorTest = true;
    }
    viewer.render();
  }

  async loadSkin(skin: string, model: "default" | "slim" | undefined) {
    await this.viewer.loadSkin(skin, { model: model ?? "auto-detect" });
    const skinObject = this.viewer.playerObject.skin;
    skinObject.leftArm.position.x += 0.35;
    skinObject.rightArm.position.x -= 0.35;
    skinObject.leftLeg.position.x += 0.36;
    skinObject.rightLeg.position.x -= 0.36;
    this.frames.invalidate();
  }

  get yaw() {
    return this.viewer.playerObject.rotation.y;
  }

  turnBy(radians: number) {
    this.turn = undefined;
    this.viewer.playerObject.rotation.y += radians;
    this.frames.invalidate();
  }

  cancelTurn() {
    this.turn = undefined;
  }

  turnToRest(animate: boolean) {
    const to = restTarget(this.yaw, this.rest);
    if (animate) this.turn = { from: this.yaw, to, elapsed: 0 };
    else {
      this.turn = undefined;
      this.viewer.playerObject.rotation.y = to;
    }
    this.frames.invalidate();
  }

  dispose() {
    this.frames.stop();
    this.viewer.canvas.removeEventListener("webglcontextrestored", this.restored);
    this.viewer.dispose();
  }
}

/** Puts the banner's cape texture on the figure, or removes the cape when there is none. */
export function applyBannerCape(stage: StageViewer, texture: HTMLCanvasElement | undefined) {
  if (texture) stage.viewer.loadCape(texture);
  else stage.viewer.resetCape();
  stage.invalidate();
}
