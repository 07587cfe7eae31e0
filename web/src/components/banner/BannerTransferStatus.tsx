// Whether the in-game mod has taken over the saved banner: `banner_status` at once and every 2.5 s.
import { useEffect, useState, type ReactNode } from "react";
import { useBridge } from "../../bridge/BridgeContext";
import { TRANSFER_PREVIEW, transferPhase, transferText, type TransferPhase } from "../../logic/banner/banner";

export const STATUS_INTERVAL_MS = 2500;

export interface BannerTransferStatusProps {
  /** The saved banner's revision; nothing shows without one. */
  revision?: string;
}

export function BannerTransferStatus({ revision }: BannerTransferStatusProps): ReactNode {
  const { call, desktop } = useBridge();
  const [phase, setPhase] = useState<TransferPhase>("pending");
  useEffect(() => {
    if (!desktop || !revision) return;
    let alive = true;
    const poll = async () => {
      const reply = await call("banner_status", {});
      if (alive) setPhase(transferPhase(reply.ok ? reply.value : null, revision));
    };
    void poll();
    const timer = setInterval(() => void poll(), STATUS_INTERVAL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [revision, desktop, call]);
  if (!revision) return null;
  return <p className="banner-transfer muted-line">{desktop ? transferText(phase) : TRANSFER_PREVIEW}</p>;
}
