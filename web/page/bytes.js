// A database file is bytes, not text: it may hold NUL, lone carriage returns
// and bytes that are not UTF-8 (a file saved as Latin-1, a truncated
// sequence). The editors hold JavaScript strings, so each byte that is not
// part of well-formed UTF-8 is carried as the lone surrogate U+DC80 + byte,
// as Python's surrogateescape does. Well-formed UTF-8 never encodes a
// surrogate, so the mapping back is unambiguous and every byte sequence
// comes back exactly.

const ESCAPE_BASE = 0xdc00; // byte 0x80..0xFF <-> U+DC80..U+DCFF

const strictDecoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
const encoder = new TextEncoder();

// Length of the well-formed UTF-8 sequence at bytes[i], or 0 when the byte
// there starts none (the table of well-formed sequences in the Unicode
// standard: no overlong forms, no surrogates, nothing past U+10FFFF).
function sequenceLength(bytes, i) {
  const b0 = bytes[i];
  if (b0 < 0x80) return 1;
  const inRange = (k, lo, hi) => i + k < bytes.length && bytes[i + k] >= lo && bytes[i + k] <= hi;
  const tail = (k) => inRange(k, 0x80, 0xbf);
  if (b0 >= 0xc2 && b0 <= 0xdf) return tail(1) ? 2 : 0;
  if (b0 >= 0xe0 && b0 <= 0xef) {
    const lo = b0 === 0xe0 ? 0xa0 : 0x80;
    const hi = b0 === 0xed ? 0x9f : 0xbf;
    return inRange(1, lo, hi) && tail(2) ? 3 : 0;
  }
  if (b0 >= 0xf0 && b0 <= 0xf4) {
    const lo = b0 === 0xf0 ? 0x90 : 0x80;
    const hi = b0 === 0xf4 ? 0x8f : 0xbf;
    return inRange(1, lo, hi) && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

function decodeEscaping(bytes) {
  const parts = [];
  let runStart = 0;
  let i = 0;
  const flushRun = (end) => {
    if (end > runStart) parts.push(strictDecoder.decode(bytes.subarray(runStart, end)));
  };
  while (i < bytes.length) {
    const n = sequenceLength(bytes, i);
    if (n > 0) {
      i += n;
      continue;
    }
    flushRun(i);
    parts.push(String.fromCharCode(ESCAPE_BASE + bytes[i]));
    i += 1;
    runStart = i;
  }
  flushRun(i);
  return parts.join("");
}

// Bytes -> editor text.
export function decodeBytes(bytes) {
  try {
    return strictDecoder.decode(bytes); // the usual case: plain UTF-8
  } catch {
    return decodeEscaping(bytes);
  }
}

const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c) => c >= 0xdc00 && c <= 0xdfff;
const isEscape = (c) => c >= 0xdc80 && c <= 0xdcff;

// A lone surrogate U+DC80..U+DCFF, that is one not preceded by a high one.
const loneEscape = /(?<![\uD800-\uDBFF])[\uDC80-\uDCFF]/;

// Bytes a UTF-16 code unit at text[i] stands for, and how many units it
// takes; other lone surrogates (which no decoding produces, but a paste
// might) become U+FFFD as TextEncoder writes them.
function unitAt(text, i) {
  const c = text.charCodeAt(i);
  if (c < 0x80) return { bytes: 1, units: 1 };
  if (c < 0x800) return { bytes: 2, units: 1 };
  if (isHigh(c) && i + 1 < text.length && isLow(text.charCodeAt(i + 1))) return { bytes: 4, units: 2 };
  if (isEscape(c)) return { bytes: 1, units: 1 };
  return { bytes: 3, units: 1 };
}

// Editor text -> bytes.
export function encodeText(text) {
  if (!loneEscape.test(text)) return encoder.encode(text);
  const out = [];
  let runStart = 0;
  let i = 0;
  const flushRun = (end) => {
    if (end > runStart) out.push(encoder.encode(text.slice(runStart, end)));
  };
  while (i < text.length) {
    const { bytes, units } = unitAt(text, i);
    if (bytes === 1 && text.charCodeAt(i) >= 0x80) {
      flushRun(i);
      out.push(Uint8Array.of(text.charCodeAt(i) - ESCAPE_BASE));
      runStart = i + 1;
    }
    i += units;
  }
  flushRun(i);
  return concatBytes(out);
}

export function concatBytes(chunks) {
  const total = chunks.reduce((n, c) => n + c.length, 0);
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

// Converts byte offsets into the bytes encodeText(text) gives to string
// indices of text. Offsets asked in increasing order cost one pass in all.
export class ByteOffsets {
  constructor(text) {
    this.text = text;
    this.index = 0;
    this.byte = 0;
  }

  toIndex(byteOffset) {
    if (byteOffset < this.byte) {
      this.index = 0;
      this.byte = 0;
    }
    while (this.index < this.text.length) {
      const { bytes, units } = unitAt(this.text, this.index);
      if (this.byte + bytes > byteOffset) break;
      this.byte += bytes;
      this.index += units;
    }
    return this.index;
  }

  // [from, to) in string indices for the byte range [start, start + length).
  range(start, length) {
    const from = this.toIndex(start);
    return { from, to: this.toIndex(start + length) };
  }
}

// Base64url, the alphabet a link carries unescaped, without padding; the
// example databases are built into the page in it too.
export function toBase64Url(bytes) {
  let binary = "";
  const chunk = 0x8000; // as many arguments as a call takes
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function fromBase64Url(text) {
  const b64 = text.replace(/-/g, "+").replace(/_/g, "/");
  const binary = atob(b64 + "=".repeat((4 - (b64.length % 4)) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}
