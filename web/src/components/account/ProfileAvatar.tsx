// The face of a skin: the 8 x 8 face and the hat layer over it, drawn sharp on a 32 x 32 canvas.
import { UserRound } from "lucide-react";
import { useEffect, useRef, useState } from "react";

export function drawFace(canvas: HTMLCanvasElement, skin: CanvasImageSource): boolean {
  const context = canvas.getContext("2d");
  if (!context) return false;
  context.clearRect(0, 0, 32, 32);
  context.imageSmoothingEnabled = false;
  context.drawImage(skin, 8, 8, 8, 8, 0, 0, 32, 32);
  context.drawImage(skin, 40, 8, 8, 8, 0, 0, 32, 32);
  return true;
}

export function ProfileAvatar({ skin }: { skin?: string | null }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [drawn, setDrawn] = useState<string | null>(null);

  useEffect(() => {
    if (!skin) return;
    let current = true;
    const image = new Image();
    image.onload = () => {
      if (current && canvas.current && drawFace(canvas.current, image)) setDrawn(skin);
    };
    // a picture that cannot be decoded leaves the person icon
    image.src = skin;
    return () => {
      current = false;
      image.onload = null;
    };
  }, [skin]);

  const showFace = !!skin && drawn === skin;
  return (
    <div className="profile-avatar">
      <canvas
        ref={canvas}
        width={32}
        height={32}
        role="img"
        aria-label="Gesicht deines Skins"
        hidden={!showFace}
      />
      {!showFace && <UserRound className="profile-avatar-icon" size={22} aria-hidden="true" />}
    </div>
  );
}
