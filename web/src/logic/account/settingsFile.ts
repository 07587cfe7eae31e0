// Export and import of the settings record as "Kest-Einstellungen.json".
import { checkLauncherSettings, type LauncherSettings } from "../records";
import { failure, ok, type Result } from "../result";

export const SETTINGS_FILE_NAME = "Kest-Einstellungen.json";
export const SETTINGS_FILE_TYPE = "application/json";
export const SETTINGS_FILE_LIMIT = 2_097_152;
export const INVALID_SETTINGS_FILE = "Die Datei enthält keine gültigen Kest-Einstellungen.";

export const settingsFileText = (settings: LauncherSettings) => JSON.stringify(settings, null, 2);

/** What the import needs of a chosen file. */
export interface SettingsFile {
  size: number;
  text(): Promise<string>;
}

/** Checks a chosen file completely; nothing is applied here. */
export async function readSettingsFile(file: SettingsFile): Promise<Result<LauncherSettings>> {
  // the size is checked before the text is read, so a huge file is never loaded
  if (!(file.size <= SETTINGS_FILE_LIMIT)) return failure(INVALID_SETTINGS_FILE);
  let value: unknown;
  try {
    value = JSON.parse(await file.text());
  } catch {
    return failure(INVALID_SETTINGS_FILE);
  }
  const checked = checkLauncherSettings(value);
  return checked.ok ? ok(checked.value) : failure(INVALID_SETTINGS_FILE);
}
