import { test } from "node:test";
import assert from "node:assert/strict";

import { checkIncludes } from "../../tools/check_layers.mjs";

const cases = [
  // [file, include line, expected problem text fragment or null]
  ["core/uuid.cpp", '#include "platform/files.hpp"', null],
  ["core/uuid.cpp", '#include "core/hex.hpp"', null],
  ["bridge/bridge.cpp", '#include "core/runtime.hpp"', null],
  ["content/downloads.cpp", '#include "bridge/bridge.hpp"', null],
  ["prism/instance.cpp", '#include "content/file_set.hpp"', null],
  ["shell/command_table.cpp", '#include "auth/commands.hpp"', null],
  ["main.cpp", '#include "shell/startup.hpp"', null],
  ["platform/files_posix.cpp", "#include <unistd.h>", null],
  ["core/runtime.cpp", "#include <asio/io_context.hpp>", null],
  ["platform/files.hpp", '#include "core/uuid.hpp"', "from the layer above it"],
  ["core/data_dir.cpp", '#include "shell/app_context.hpp"', "from the layer above it"],
  ["core/http_client.hpp", '#include "bridge/bridge.hpp"', "from the layer above it"],
  ["bridge/bridge.cpp", '#include "state/state_file.hpp"', "from the layer above it"],
  ["content/toggle.cpp", '#include "shell/shell.hpp"', "from the layer above it"],
  ["auth/login.cpp", '#include "public_profile/lookup.hpp"', "of subsystem public_profile"],
  ["content/downloads.cpp", '#include "prism/instance.hpp"', "of subsystem prism"],
  ["discord/commands.cpp", '#include "state/state_file.hpp"', "of subsystem state"],
  ["shell/startup.cpp", '#include "tests/fakes/fake_app.hpp"', "lies in no layer"],
  ["core/uuid.cpp", '#include "uuid.hpp"', "names no layer folder"],
  ["auth/credential.cpp", "#include <libsecret/secret.h>", "belongs in the platform layer"],
  ["prism/process.cpp", "#include <sys/wait.h>", "belongs in the platform layer"],
  ["shell/window_actions.cpp", "#include <gtk/gtk.h>", "belongs in the platform layer"],
  ["shell/window_actions.cpp", "#include <X11/Xlib.h>", "belongs in the platform layer"],
  ["lib/old.cpp", '#include "core/uuid.hpp"', "belongs to no layer"],
];

for (const [path, line, expected] of cases) {
  test(`${path}: ${line}`, () => {
    const problems = checkIncludes([{ path, text: `// a file\n${line}\n` }]);
    if (expected === null) {
      assert.deepEqual(problems, []);
    } else {
      assert.equal(problems.length, 1, problems.join("\n"));
      assert.ok(problems[0].includes(expected), problems[0]);
    }
  });
}

test("the line of the include is named", () => {
  const problems = checkIncludes([{ path: "core/a.cpp", text: '#include "core/a.hpp"\n\n#include "shell/shell.hpp"\n' }]);
  assert.deepEqual(problems, ['core/a.cpp:3: core includes "shell/shell.hpp" from the layer above it (shell)']);
});
