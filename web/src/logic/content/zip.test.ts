import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { buildZip, bytesOf, deflateBomb } from "./fixtures/zip.mjs";
import { INVALID_ZIP, unzipArchive, unknownCompression, type ZipEntryInfo } from "./zip";

const text = (bytes: Uint8Array | undefined) => (bytes ? new TextDecoder().decode(bytes) : undefined);
const all = () => true;

describe("unzipArchive", () => {
  it("reads stored and deflated entries, UTF-8 and one-byte names, in directory order", async () => {
    const archive = buildZip([
      { name: "b/größe.txt", data: "deflated ".repeat(100) },
      { name: "a.txt", data: "stored", method: 0 },
      { name: "", rawName: new Uint8Array([0x63, 0xe9, 0x2e, 0x74]), data: "latin" },
      { name: "empty/", data: "" },
    ]);
    const entries = await unzipArchive(archive, all);
    expect([...entries.keys()]).toEqual(["b/größe.txt", "a.txt", "cé.t", "empty/"]);
    expect(text(entries.get("b/größe.txt"))).toBe("deflated ".repeat(100));
    expect(text(entries.get("a.txt"))).toBe("stored");
    expect(text(entries.get("cé.t"))).toBe("latin");
    expect(entries.get("empty/")!.length).toBe(0);
  });

  it("reads archives written by another writer, and the 64-bit directory with a comment", async () => {
    const other = zipSync({ "x/y.json": bytesOf('{"a":1}'), "z.bin": [new Uint8Array(5000), { level: 0 }] });
    expect(text((await unzipArchive(other, all)).get("x/y.json"))).toBe('{"a":1}');
    const wide = buildZip([{ name: "one", data: "1" }, { name: "two", data: "2" }], { zip64: true, comment: 300 });
    expect([...(await unzipArchive(wide, all)).keys()]).toEqual(["one", "two"]);
  });

  it("shows the filter every entry with its sizes and method before unpacking any", async () => {
    const archive = buildZip([
      { name: "keep", data: "x".repeat(1000) },
      { name: "skip", data: "abc", method: 0 },
      { name: "odd", data: "abc", method: 12 },
    ]);
    const seen: ZipEntryInfo[] = [];
    const entries = await unzipArchive(archive, (entry) => {
      seen.push(entry);
      return entry.name === "keep";
    });
    expect(seen.map(({ name, originalSize, compression }) => [name, originalSize, compression])).toEqual([
      ["keep", 1000, 8],
      ["skip", 3, 0],
      ["odd", 3, 12],
    ]);
    expect(seen[0]!.size).toBeLessThan(1000);
    expect([...entries.keys()]).toEqual(["keep"]);

    // a filter that fails on the last entry stops the read before the broken first entry is touched
    const broken = buildZip([{ name: "bad", data: "x", method: 12 }, { name: "last", data: "y" }]);
    await expect(
      unzipArchive(broken, (entry) => {
        if (entry.name === "last") throw new Error("stop");
        return true;
      }),
    ).rejects.toThrow("stop");
  });

  it("keeps names such as __proto__ as plain keys", async () => {
    const entries = await unzipArchive(buildZip([{ name: "__proto__", data: "p" }, { name: "constructor", data: "c" }]), all);
    expect(entries).toBeInstanceOf(Map);
    expect(text(entries.get("__proto__"))).toBe("p");
    expect(text(entries.get("constructor"))).toBe("c");
  });

  it.each([
    ["inflates beyond its declared size", { name: "e", data: "a".repeat(100_000), declaredSize: 1000 }],
    ["inflates to less than declared", { name: "e", data: "short", declaredSize: 6 }],
    ["is stored with a size other than its data", { name: "e", data: "stored", method: 0, declaredSize: 3 }],
  ])("fails an entry that %s", async (_, entry) => {
    await expect(unzipArchive(buildZip([entry]), all)).rejects.toThrow(INVALID_ZIP);
  });

  it("stops an entry that would inflate to 1 GiB at its declared size", async () => {
    const bomb = deflateBomb(1024 ** 3);
    const archive = buildZip([{ name: "bomb", data: bomb, method: 8, packed: true, declaredSize: 1024 }]);
    await expect(unzipArchive(archive, all)).rejects.toThrow(INVALID_ZIP);
  });

  it("reads a stream it did not make itself up to the declared size", async () => {
    const archive = buildZip([{ name: "zeros", data: deflateBomb(258 * 100 + 1), packed: true, declaredSize: 258 * 100 + 1 }]);
    expect((await unzipArchive(archive, all)).get("zeros")).toEqual(new Uint8Array(258 * 100 + 1));
  });

  it("names an unknown method of an entry it unpacks", async () => {
    await expect(unzipArchive(buildZip([{ name: "x", data: "abc", method: 12 }]), all)).rejects.toThrow(unknownCompression(12));
  });

  it.each([
    ["no end record", new Uint8Array(100)],
    ["nothing", new Uint8Array(0)],
    ["a cut directory", buildZip([{ name: "a", data: "b" }]).subarray(0, 40)],
  ])("fails on %s with the reader's text", async (_, bytes) => {
    await expect(unzipArchive(bytes, all)).rejects.toThrow(INVALID_ZIP);
  });

  it("fails on an entry whose data lies outside the archive", async () => {
    const archive = buildZip([{ name: "a", data: "b".repeat(50), method: 0 }]);
    const view = new DataView(archive.buffer);
    const directory = view.getUint32(archive.length - 6, true);
    view.setUint32(directory + 42, archive.length - 10, true);
    await expect(unzipArchive(archive, all)).rejects.toThrow(INVALID_ZIP);
  });
});
