// Slot: version list, new-instance dialog, cover picture, content operations, import and export.
export type { GameVersion } from "../../../logic/instance/versions";
export { loadGameVersions } from "../../content/gameVersions";
export { NewInstanceDialog, type NewInstanceDialogProps } from "../../instance/NewInstanceDialog";
export { CoverUpload } from "../../instance/CoverUpload";
export { DownloadQueue } from "../../content/DownloadQueue";
export { useDownloadJobs } from "../../content/useDownloadJobs";
export {
  useContentOperations,
  useInstanceFiles,
  type ContentOperations,
  type InstanceFiles,
} from "../../content/useContentOperations";
