// The interface's zip reader. The central directory (also its 64-bit form) is read first and every
// entry is shown to the filter before anything is unpacked; an accepted entry is inflated in slices
// and never past the size the directory declares, so an entry that lies about its size cannot make
// more output than the filter allowed.
import { Inflate } from "fflate";

export const INVALID_ZIP = "invalid zip data";
export const unknownCompression = (method: number) => `unknown compression type ${method}`;

export interface ZipEntryInfo {
  name: string;
  /** packed size */
  size: number;
  /** unpacked size as the directory declares it */
  originalSize: number;
  /** 0 stored, 8 deflated */
  compression: number;
}

/** Says which entries to unpack; may throw to fail the whole read. */
export type ZipFilter = (entry: ZipEntryInfo) => boolean;

interface Located extends ZipEntryInfo {
  headerOffset: number;
  nameLength: number;
}

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const UTF8_FLAG = 0x800;
// a slice of highly packed data inflates to at most about 2 MiB
const SLICE = 2048;
/** Longest stretch of work before the reader lets the page paint. */
const TASK_BUDGET_MS = 40;

const broken = (): never => {
  throw new Error(INVALID_ZIP);
};

/** Random access to an archive: its bytes in memory, or a file read piece by piece. */
export interface ZipSource {
  size: number;
  read(offset: number, length: number): Promise<Uint8Array>;
}

export function zipSource(archive: Uint8Array | Blob): ZipSource {
  if (archive instanceof Uint8Array)
    return { size: archive.length, read: async (offset, length) => archive.subarray(offset, offset + length) };
  return {
    size: archive.size,
    read: async (offset, length) => new Uint8Array(await archive.slice(offset, offset + length).arrayBuffer()),
  };
}

/** Little-endian fields of one piece of the archive, addressed by their offset in the archive. */
class Reader {
  private readonly view: DataView;
  constructor(
    readonly bytes: Uint8Array,
    readonly base = 0,
  ) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  private at(offset: number, length: number) {
    const at = offset - this.base;
    if (at < 0 || at + length > this.bytes.length) broken();
    return at;
  }
  u16(offset: number) {
    return this.view.getUint16(this.at(offset, 2), true);
  }
  u32(offset: number) {
    return this.view.getUint32(this.at(offset, 4), true);
  }
  u64(offset: number) {
    const at = this.at(offset, 8);
    const value = this.view.getUint32(at + 4, true) * 2 ** 32 + this.view.getUint32(at, true);
    if (!Number.isSafeInteger(value)) broken();
    return value;
  }
  slice(offset: number, length: number) {
    const at = this.at(offset, length);
    return this.bytes.subarray(at, at + length);
  }
}

const utf8 = new TextDecoder("utf-8");

function decodeName(bytes: Uint8Array, flags: number): string {
  if (flags & UTF8_FLAG) return utf8.decode(bytes);
  let name = "";
  for (const byte of bytes) name += String.fromCharCode(byte);
  return name;
}

/** Where the central directory lies, from the end record (or its 64-bit form). */
async function locateDirectory(source: ZipSource): Promise<{ count: number; offset: number; size: number }> {
  // the end record ends the file, followed by a comment of at most 65,535 bytes; the 64-bit
  // locator stands right before it
  const tailStart = Math.max(0, source.size - 22 - 65_535 - 20);
  const tail = new Reader(await source.read(tailStart, source.size - tailStart), tailStart);
  let end = -1;
  for (let at = source.size - 22; at >= tailStart && at >= source.size - 22 - 65_535; at--)
    if (tail.u32(at) === EOCD) {
      end = at;
      break;
    }
  if (end < 0) broken();
  let count = tail.u16(end + 10);
  let size = tail.u32(end + 12);
  let offset = tail.u32(end + 16);
  if (count === 0xffff || size === 0xffffffff || offset === 0xffffffff) {
    const locator = end - 20;
    if (locator >= tailStart && tail.u32(locator) === ZIP64_LOCATOR) {
      const at = tail.u64(locator + 8);
      if (at + 56 > source.size) broken();
      const record = new Reader(await source.read(at, 56), at);
      if (record.u32(at) !== ZIP64_EOCD) broken();
      count = record.u64(at + 32);
      size = record.u64(at + 40);
      offset = record.u64(at + 48);
    }
  }
  if (offset + size > source.size) broken();
  return { count, offset, size };
}

function* directory(reader: Reader, count: number): Generator<Located> {
  let offset = reader.base;
  for (let index = 0; index < count; index++) {
    if (reader.u32(offset) !== CENTRAL) broken();
    const flags = reader.u16(offset + 8);
    const compression = reader.u16(offset + 10);
    let size = reader.u32(offset + 20);
    let originalSize = reader.u32(offset + 24);
    const nameLength = reader.u16(offset + 28);
    const extraLength = reader.u16(offset + 30);
    const commentLength = reader.u16(offset + 32);
    let headerOffset = reader.u32(offset + 42);
    const name = decodeName(reader.slice(offset + 46, nameLength), flags);
    // 64-bit sizes and offset stand in the extra field, in this order, where the 32-bit field is full
    if (size === 0xffffffff || originalSize === 0xffffffff || headerOffset === 0xffffffff) {
      let extra = offset + 46 + nameLength;
      const extraEnd = extra + extraLength;
      while (extra + 4 <= extraEnd && reader.u16(extra) !== 1) extra += 4 + reader.u16(extra + 2);
      if (extra + 4 > extraEnd) broken();
      let field = extra + 4;
      if (originalSize === 0xffffffff) {
        originalSize = reader.u64(field);
        field += 8;
      }
      if (size === 0xffffffff) {
        size = reader.u64(field);
        field += 8;
      }
      if (headerOffset === 0xffffffff) headerOffset = reader.u64(field);
    }
    yield { name, size, originalSize, compression, headerOffset, nameLength };
    offset += 46 + nameLength + extraLength + commentLength;
  }
}

// a local header may carry another name and extra field than the directory: at most this much more
const LOCAL_SLACK = 30 + 2 * 65_535;

/** Reads the accepted entries' local headers and data in few pieces: nearby entries share one read. */
async function readPieces(source: ZipSource, entries: readonly Located[]): Promise<Reader[]> {
  const ranges = entries
    .map((entry) => [entry.headerOffset, Math.min(source.size, entry.headerOffset + LOCAL_SLACK + entry.nameLength + entry.size)] as const)
    .sort((a, b) => a[0] - b[0]);
  const merged: [number, number][] = [];
  for (const [start, end] of ranges) {
    const last = merged[merged.length - 1];
    if (last && start <= last[1]) last[1] = Math.max(last[1], end);
    else merged.push([start, end]);
  }
  return Promise.all(merged.map(async ([start, end]) => new Reader(await source.read(start, end - start), start)));
}

function packedData(pieces: readonly Reader[], entry: Located): Uint8Array {
  const at = entry.headerOffset;
  const piece = pieces.find((candidate) => at >= candidate.base && at < candidate.base + candidate.bytes.length);
  if (!piece || piece.u32(at) !== LOCAL) broken();
  return piece!.slice(at + 30 + piece!.u16(at + 26) + piece!.u16(at + 28), entry.size);
}

/** Inflates raw deflate data to exactly `expected` bytes; more or less output is broken data. */
async function inflateExactly(packed: Uint8Array, expected: number, pause: () => Promise<void>): Promise<Uint8Array> {
  const out = new Uint8Array(expected);
  let filled = 0;
  let ended = false;
  const inflate = new Inflate((chunk, final) => {
    if (chunk.length > expected - filled) broken();
    out.set(chunk, filled);
    filled += chunk.length;
    if (final) ended = true;
  });
  for (let at = 0; at < packed.length && !ended; at += SLICE) {
    const end = Math.min(at + SLICE, packed.length);
    inflate.push(packed.subarray(at, end), end === packed.length);
    await pause();
  }
  if (!ended || filled !== expected) broken();
  return out;
}

/**
 * Unpacks the entries that `filter` accepts, keyed by entry name in directory order. The filter
 * sees every entry before any is unpacked. Of a file, only the directory and the accepted entries
 * are read. Yields to the page between slices of work.
 */
async function readDirectory(source: ZipSource): Promise<Located[]> {
  const { count, offset, size } = await locateDirectory(source);
  return [...directory(new Reader(await source.read(offset, size), offset), count)];
}

const infoOf = ({ headerOffset: _, nameLength: __, ...info }: Located): ZipEntryInfo => info;

/** The entries of the central directory, in its order; nothing is unpacked. */
export async function listArchive(archive: Uint8Array | Blob): Promise<ZipEntryInfo[]> {
  return (await readDirectory(zipSource(archive))).map(infoOf);
}

export async function unzipArchive(archive: Uint8Array | Blob, filter: ZipFilter): Promise<Map<string, Uint8Array>> {
  const source = zipSource(archive);
  const accepted: Located[] = [];
  for (const entry of await readDirectory(source)) if (filter(infoOf(entry))) accepted.push(entry);
  const pieces = await readPieces(source, accepted);

  let since = performance.now();
  const pause = async () => {
    if (performance.now() - since < TASK_BUDGET_MS) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
    since = performance.now();
  };

  const entries = new Map<string, Uint8Array>();
  for (const entry of accepted) {
    const packed = packedData(pieces, entry);
    if (entry.compression === 0) {
      if (entry.size !== entry.originalSize) broken();
      entries.set(entry.name, packed.slice());
    } else if (entry.compression === 8) {
      entries.set(entry.name, await inflateExactly(packed, entry.originalSize, pause));
    } else {
      throw new Error(unknownCompression(entry.compression));
    }
    await pause();
  }
  return entries;
}
