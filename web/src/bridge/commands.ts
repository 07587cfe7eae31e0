// Every call the page makes, each name with the shape of its named arguments and of its reply: the
// launcher's commands, and the shell's own "plugin:" calls that the page makes itself. The shapes
// are built when a call first answers, not while the page loads; the argument shapes give the calls
// their types only.
import { z } from "zod/mini";
import { recordSchemas } from "../logic/records";

const none = () => z.object({});
const nothing = () => z.null();
const instanceArgs = () => z.object({ instanceId: z.string() });

const authConfiguration = () =>
  z.object({
    configured: z.boolean(),
    clientId: z.nullable(z.string()),
    previewAllowed: z.boolean(),
  });

const account = () =>
  z.object({
    id: z.string(),
    name: z.string(),
    skin: z.nullable(z.string()),
    skinModel: z.enum(["default", "slim"]),
    authenticatedAt: z.number(),
  });

const prismStatus = () =>
  z.object({
    executable: z.nullable(z.string()),
    dataDirectory: z.string(),
    coreVersion: z.string(),
  });

const preparedInstance = () =>
  z.object({
    instanceId: z.string(),
    gameDirectory: z.string(),
    message: z.string(),
  });

// the mod writes these members; any of them may be null or missing
const bannerStatus = () =>
  z.looseObject({
    phase: z.nullable(z.string()),
    modVersion: z.optional(z.nullable(z.string())),
    revision: z.optional(z.nullable(z.string())),
  });

// the version list keeps what it can use of the manifest; its entries are checked there
const gameManifest = () => z.unknown();

const command = <A extends z.ZodMiniType, V extends z.ZodMiniType>(args: () => A, value: () => V) => ({ args, value });

export const commands = {
  load_state: command(none, () => z.nullable(z.string())),
  save_state: command(() => z.object({ json: z.string() }), nothing),
  window_action: command(() => z.object({ action: z.string() }), nothing),
  open_data_folder: command(none, nothing),
  open_instance_folder: command(instanceArgs, nothing),
  auth_configuration: command(none, authConfiguration),
  set_microsoft_client_id: command(() => z.object({ clientId: z.string() }), nothing),
  open_minecraft_review: command(none, nothing),
  cancel_microsoft_login: command(none, nothing),
  sign_out: command(none, nothing),
  restore_account: command(none, () => z.nullable(account())),
  begin_microsoft_login: command(none, () => z.object({ expiresIn: z.number() })),
  complete_microsoft_login: command(none, account),
  lookup_public_profile: command(() => z.object({ name: z.string() }), () => recordSchemas().publicProfile),
  prism_status: command(none, prismStatus),
  banner_status: command(none, bannerStatus),
  apply_banner_selection: command(none, nothing),
  open_prism_download: command(none, nothing),
  choose_prism: command(none, () => z.nullable(z.string())),
  open_prism_setup: command(instanceArgs, preparedInstance),
  launch_with_prism: command(instanceArgs, preparedInstance),
  install_files: command(
    () => z.object({ instanceId: z.string(), jobId: z.string(), files: z.array(recordSchemas().downloadFile) }),
    nothing,
  ),
  write_overrides: command(() => z.object({ instanceId: z.string(), files: z.array(recordSchemas().overrideFile) }), nothing),
  set_content_enabled: command(
    () => z.object({ instanceId: z.string(), paths: z.array(z.string()), enabled: z.boolean() }),
    nothing,
  ),
  get_game_manifest: command(none, gameManifest),
  discord_presence_status: command(none, () => z.enum(["disabled", "waiting", "connected"])),
  set_discord_presence: command(() => z.object({ enabled: z.boolean() }), nothing),
} as const;

const resource = () => z.object({ rid: z.number() });
// the shell's handle also carries currentVersion, date and body
const updateHandle = () => z.looseObject({ rid: z.number(), version: z.string() });

/** The shell's own calls that the page makes; the event channel and the drag region are the shell's page script's. */
export const shellCalls = {
  "plugin:updater|check": command(() => z.object({ timeout: z.number() }), () => z.nullable(updateHandle())),
  "plugin:updater|download_and_install": command(resource, nothing),
  "plugin:resources|close": command(resource, nothing),
  "plugin:process|restart": command(none, nothing),
} as const;

const calls = { ...commands, ...shellCalls };

export type CallName = keyof typeof calls;
export type Args<N extends CallName> = z.input<ReturnType<(typeof calls)[N]["args"]>>;
export type Value<N extends CallName> = z.output<ReturnType<(typeof calls)[N]["value"]>>;

const replies = new Map<CallName, z.ZodMiniType>();
/** The shape of a call's reply, built on the call's first reply. */
export function replySchema(name: CallName): z.ZodMiniType {
  let schema = replies.get(name);
  if (!schema) replies.set(name, (schema = calls[name].value()));
  return schema;
}

const downloadProgress = () =>
  z.object({
    bytes: z.number(),
    index: z.number(),
    jobId: z.string(),
    totalBytes: z.nullable(z.number()),
  });
export type DownloadProgress = z.output<ReturnType<typeof downloadProgress>>;
let progress: ReturnType<typeof downloadProgress> | undefined;
export const downloadProgressSchema = () => (progress ??= downloadProgress());
export const DOWNLOAD_PROGRESS = "download-progress";
