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

class Reader {
  private readonly view: DataView;
  constructor(readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  private check(offset: number, length: number) {
    if (offset < 0 || offset + length > this.bytes.length) broken();
  }
  u16(offset: number) {
    this.check(offset, 2);
    return this.view.getUint16(offset, true);
  }
  u32(offset: number) {
    this.check(offset, 4);
    return this.view.getUint32(offset, true);
  }
  u64(offset: number) {
    this.check(offset, 8);
    const value = this.view.getUint32(offset + 4, true) * 2 ** 32 + this.view.getUint32(offset, true);
    if (!Number.isSafeInteger(value)) broken();
    return value;
  }
  slice(offset: number, length: number) {
    this.check(offset, length);
    return this.bytes.subarray(offset, offset + length);
  }
}

const utf8 = new TextDecoder("utf-8");

function decodeName(bytes: Uint8Array, flags: number): string {
  if (flags & UTF8_FLAG) return utf8.decode(bytes);
  let name = "";
  for (const byte of bytes) name += String.fromCharCode(byte);
  return name;
}

function endRecord(reader: Reader): number {
  const last = reader.bytes.length - 22;
  // the record ends the file, followed by a comment of at most 65,535 bytes
  for (let at = last; at >= 0 && at >= last - 65_535; at--) if (reader.u32(at) === EOCD) return at;
  return broken();
}

function* directory(reader: Reader): Generator<Located> {
  const end = endRecord(reader);
  let count = reader.u16(end + 10);
  let offset = reader.u32(end + 16);
  if (count === 0xffff || offset === 0xffffffff) {
    const locator = end - 20;
    if (locator >= 0 && reader.u32(locator) === ZIP64_LOCATOR) {
      const record = reader.u64(locator + 8);
      if (reader.u32(record) !== ZIP64_EOCD) broken();
      count = reader.u64(record + 32);
      offset = reader.u64(record + 48);
    }
  }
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
      if (originalSize === 0xffffffff) (originalSize = reader.u64(field)), (field += 8);
      if (size === 0xffffffff) (size = reader.u64(field)), (field += 8);
      if (headerOffset === 0xffffffff) headerOffset = reader.u64(field);
    }
    yield { name, size, originalSize, compression, headerOffset };
    offset += 46 + nameLength + extraLength + commentLength;
  }
}

function packedData(reader: Reader, entry: Located): Uint8Array {
  const at = entry.headerOffset;
  if (reader.u32(at) !== LOCAL) broken();
  return reader.slice(at + 30 + reader.u16(at + 26) + reader.u16(at + 28), entry.size);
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
 * sees every entry before any is unpacked. Yields to the page between slices of work.
 */
export async function unzipArchive(bytes: Uint8Array, filter: ZipFilter): Promise<Map<string, Uint8Array>> {
  const reader = new Reader(bytes);
  const accepted: Located[] = [];
  for (const entry of directory(reader)) {
    const { headerOffset: _, ...info } = entry;
    if (filter(info)) accepted.push(entry);
  }

  let since = performance.now();
  const pause = async () => {
    if (performance.now() - since < TASK_BUDGET_MS) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
    since = performance.now();
  };

  const entries = new Map<string, Uint8Array>();
  for (const entry of accepted) {
    const packed = packedData(reader, entry);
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
