import { describe, expect, it } from "vitest";
import { BAD_PROVIDER_FILE_NAME } from "./messages";
import { contentFilePath, isSafeRelativePath } from "./paths";

describe("isSafeRelativePath", () => {
  it.each([
    ["a plain file name", "sodium.jar", true],
    ["a folder and a file", "mods/sodium.jar", true],
    ["nested folders", "config/sodium/options.json", true],
    ["a dotted name", ".hidden/file.txt", true],
    ["a device name inside a longer name", "console.txt", true],
    ["239 characters", "a".repeat(239), true],
    ["240 characters", "a".repeat(240), false],
    ["the empty path", "", false],
    ["a .. segment", "mods/../x.jar", false],
    ["a . segment", "mods/./x.jar", false],
    ["a leading slash", "/mods/x.jar", false],
    ["a leading backslash", "\\mods\\x.jar", false],
    ["a backslash inside", "mods\\x.jar", false],
    ["a drive letter", "C:/mods/x.jar", false],
    ["a colon", "mods/a:b.jar", false],
    ["a NUL character", "mods/a\0.jar", false],
    ["an empty segment", "mods//x.jar", false],
    ["a trailing slash", "mods/", false],
    ["a segment ending in .", "mods./x.jar", false],
    ["a segment ending in a space", "mods /x.jar", false],
    ...["<", ">", "|", "?", "*", '"'].map((c) => [`the character ${c}`, `mods/a${c}b.jar`, false] as const),
    ["a device name with an extension", "con.txt", false],
    ["a device name in mixed case", "Com1", false],
    ["a device name as a folder", "mods/LPT9/x.jar", false],
    ["a device name with two extensions", "nul.tar.gz", false],
    ["COM0 is no device", "com0", true],
  ] as const)("%s", (_, path, safe) => {
    expect(isSafeRelativePath(path)).toBe(safe);
  });
});

describe("contentFilePath", () => {
  it.each([
    ["mod", "sodium.jar", "mods/sodium.jar"],
    ["modpack", "pack.mrpack", "mods/pack.mrpack"],
    ["shader", "soft.zip", "shaderpacks/soft.zip"],
    ["resourcepack", "glass.zip", "resourcepacks/glass.zip"],
  ] as const)("puts a %s file %s at %s", (type, name, path) => {
    expect(contentFilePath(type, name)).toBe(path);
  });

  it.each([
    ["a slash, though the path would pass", "sub/file.jar"],
    ["a .. name", ".."],
    ["a backslash", "..\\evil.jar"],
    ["a name too long for the folder", "a".repeat(235)],
    ["no name", ""],
    ["a name that is not text", 42],
  ])("refuses %s", (_, name) => {
    expect(() => contentFilePath("mod", name)).toThrow(BAD_PROVIDER_FILE_NAME);
  });
});
