// The banner page's save action: the banner and its history into the document, the document saved
// after the chain of debounced saves, then handed to the mod (the back end reads it from the file).
import type { Call } from "../../bridge/bridge";
import { nextBannerHistory } from "../../logic/banner/banner";
import type { BannerSelection, LauncherState } from "../../logic/records";
import { ok, type Result } from "../../logic/result";

export interface BannerSaveDeps {
  changeState(change: (state: LauncherState) => LauncherState): void;
  saveAfterChain(): Promise<Result<null>>;
  call: Call;
  desktop: boolean;
}

export async function saveBanner(deps: BannerSaveDeps, banner: BannerSelection): Promise<Result<null>> {
  deps.changeState((state) => ({
    ...state,
    settings: { ...state.settings, banner, bannerHistory: nextBannerHistory(banner, state.settings.bannerHistory) },
  }));
  const saved = await deps.saveAfterChain();
  if (!saved.ok) return saved;
  if (deps.desktop) {
    const applied = await deps.call("apply_banner_selection", {});
    if (!applied.ok) return applied;
  }
  return ok(null);
}
