// The step before every hand-over to Prism: install the instance's content, then save at once, so
// that the back end reads the installed statuses from the file.
import type { LauncherState } from "../../logic/records";
import type { Result } from "../../logic/result";

export interface LaunchStepDeps {
  installInstance(instance: LauncherState["instances"][number]): Promise<boolean>;
  changeState(change: (state: LauncherState) => LauncherState): void;
  saveNow(state: LauncherState): Promise<Result<null>>;
}

/** The document with the instance's enabled content items marked "installed". */
export function withInstalledContent(state: LauncherState, instanceId: string): LauncherState {
  return {
    ...state,
    instances: state.instances.map((instance) =>
      instance.id !== instanceId
        ? instance
        : { ...instance, content: instance.content.map((item) => (item.enabled ? { ...item, status: "installed" as const } : item)) },
    ),
  };
}

/** True when the content is installed and the document saved. */
export async function beforeLaunch(deps: LaunchStepDeps, instance: LauncherState["instances"][number]): Promise<boolean> {
  if (!(await deps.installInstance(instance))) return false;
  let next: LauncherState | undefined;
  deps.changeState((state) => (next = withInstalledContent(state, instance.id)));
  if (!next) return false;
  const saved = await deps.saveNow(next);
  return saved.ok;
}
