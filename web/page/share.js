// The page's whole state (the three editors' bytes) as a link or a file.
//
// State bytes: the magic line, then for each of database, statements and
// model a 4-byte big-endian length and that many bytes. A link carries them
// deflated and in base64url after "#s="; a state file holds them as they are.

import { concatBytes, toBase64Url, fromBase64Url } from "./bytes.js";

const MAGIC = new TextEncoder().encode("raeval state 1\n");
const FIELDS = ["database", "statements", "model"];
export const FRAGMENT_PREFIX = "#s=";
// Browsers, mail programs and chat tools cut or refuse longer links.
export const FRAGMENT_LIMIT = 32 * 1024;

export function packState(state) {
  const chunks = [MAGIC];
  for (const field of FIELDS) {
    const bytes = state[field];
    const length = new Uint8Array(4);
    new DataView(length.buffer).setUint32(0, bytes.length);
    chunks.push(length, bytes);
  }
  return concatBytes(chunks);
}

function isPackedState(bytes) {
  return bytes.length >= MAGIC.length && MAGIC.every((b, i) => bytes[i] === b);
}

export function unpackState(bytes) {
  if (!isPackedState(bytes)) throw new Error("this is not a raeval state file");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = MAGIC.length;
  const state = {};
  for (const field of FIELDS) {
    if (at + 4 > bytes.length) throw new Error("the state is cut short");
    const length = view.getUint32(at);
    at += 4;
    if (at + length > bytes.length) throw new Error("the state is cut short");
    state[field] = bytes.slice(at, at + length);
    at += length;
  }
  // What follows the fields was written by something else, or is a second
  // state run on after the first: neither is this state.
  if (at !== bytes.length) throw new Error("the state has bytes after its fields");
  return state;
}

// A link may come from anyone: a few kilobytes can inflate to gigabytes,
// which would take the tab down. Far more than any database the page
// edits comfortably; a state file is held to it too.
const STATE_LIMIT = 64 * 1024 * 1024;

export function checkStateSize(size) {
  if (size > STATE_LIMIT) throw new Error(`the state holds more than ${STATE_LIMIT / 1024 / 1024} MB`);
}

async function throughStream(bytes, stream) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks = [];
  let size = 0;
  for (let read = await reader.read(); !read.done; read = await reader.read()) {
    size += read.value.length;
    if (size > STATE_LIMIT) {
      await reader.cancel();
      break;
    }
    chunks.push(read.value);
  }
  checkStateSize(size);
  return concatBytes(chunks);
}

const deflate = (bytes) => throughStream(bytes, new CompressionStream("deflate-raw"));
const inflate = (bytes) => throughStream(bytes, new DecompressionStream("deflate-raw"));

export async function stateToFragment(state) {
  return FRAGMENT_PREFIX + toBase64Url(await deflate(packState(state)));
}

export function isStateFragment(hash) {
  return hash.startsWith(FRAGMENT_PREFIX);
}

export async function stateFromFragment(hash) {
  return unpackState(await inflate(fromBase64Url(hash.slice(FRAGMENT_PREFIX.length))));
}
