// Checks that the back end's includes point downwards only:
// platform <- core <- bridge <- subsystems <- shell <- the program's entry.
// A subsystem includes no other subsystem, except that the Prism instances use the content rules.
// Only the platform layer includes system headers of GTK, WebKit, X11, libsecret or POSIX.
//
//   node tools/check_layers.mjs [src folder]   prints each violation, exits 1 when there is one

import { readdirSync, readFileSync } from "node:fs";
import { join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";

const RANKS = new Map([
  ["platform", 0],
  ["core", 1],
  ["bridge", 2],
  ["state", 3],
  ["content", 3],
  ["discord", 3],
  ["auth", 3],
  ["public_profile", 3],
  ["prism", 3],
  ["shell", 4],
]);
const ENTRY_RANK = 5; // files directly in src/
const SUBSYSTEM_RANK = 3;
// Subsystems that may include another one's headers.
const ALLOWED_SIDEWAYS = new Set(["prism>content"]);
// System headers that only the platform layer includes.
const PLATFORM_ONLY = /^(gtk|gdk|X11\/|webkit2?|jsc|libsecret|glib|gio|unistd\.h|fcntl\.h|sys\/|dirent\.h|spawn\.h|pthread\.h|signal\.h|poll\.h|netinet\/|arpa\/|netdb\.h|dlfcn\.h|termios\.h|pwd\.h|windows\.h)/;

function layerOf(path) {
  const parts = path.split("/");
  if (parts.length === 1) return { name: "", rank: ENTRY_RANK };
  const rank = RANKS.get(parts[0]);
  return { name: parts[0], rank };
}

// `files`: [{ path: "content/downloads.cpp", text }], paths relative to src/ with "/".
// Gives one line per violation.
export function checkIncludes(files) {
  const problems = [];
  for (const { path, text } of files) {
    const from = layerOf(path);
    if (from.rank === undefined) {
      problems.push(`${path}: folder "${from.name}" belongs to no layer`);
      continue;
    }
    const lines = text.split("\n");
    lines.forEach((line, index) => {
      const where = `${path}:${index + 1}`;
      const local = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
      if (local) {
        const target = local[1];
        if (!target.includes("/")) {
          problems.push(`${where}: "${target}" names no layer folder`);
          return;
        }
        const to = layerOf(target);
        if (to.rank === undefined) {
          problems.push(`${where}: "${target}" lies in no layer`);
        } else if (to.name === from.name) {
          // the same folder
        } else if (to.rank > from.rank) {
          problems.push(`${where}: ${from.name || "src"} includes "${target}" from the layer above it (${to.name})`);
        } else if (to.rank === from.rank && from.rank === SUBSYSTEM_RANK && !ALLOWED_SIDEWAYS.has(`${from.name}>${to.name}`)) {
          problems.push(`${where}: subsystem ${from.name} includes "${target}" of subsystem ${to.name}`);
        }
        return;
      }
      const system = /^\s*#\s*include\s+<([^>]+)>/.exec(line);
      if (system && from.name !== "platform" && PLATFORM_ONLY.test(system[1])) {
        problems.push(`${where}: <${system[1]}> belongs in the platform layer`);
      }
    });
  }
  return problems;
}

function sourceFiles(root) {
  const found = [];
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const full = join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (/\.(cpp|hpp|h|hpp\.in)$/.test(entry.name)) {
        found.push({ path: relative(root, full).split(sep).join("/"), text: readFileSync(full, "utf8") });
      }
    }
  };
  walk(root);
  return found;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? join(fileURLToPath(new URL("..", import.meta.url)), "src");
  const files = sourceFiles(root);
  const problems = checkIncludes(files);
  for (const problem of problems) console.error(problem);
  console.log(`${files.length} files checked, ${problems.length} include problems`);
  process.exit(problems.length ? 1 : 0);
}
