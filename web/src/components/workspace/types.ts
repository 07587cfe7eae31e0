import type { LauncherSettings } from "../../logic/records";
export type Accent = LauncherSettings["accent"];
