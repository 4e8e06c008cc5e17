// Files in and out of the page, without a server: a download is a Blob
// behind an <a download>, an upload is read from the File the browser hands.

export function saveBytes(name, bytes, type = "application/octet-stream") {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.hidden = true;
  document.body.append(a);
  a.click();
  a.remove();
  // The download has taken the Blob's bytes by the time the next tasks run.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

export async function readFileBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// "sailors.db" -> "sailors", for the names of what is derived from it.
export function baseName(name) {
  return name.replace(/\.[^.]*$/, "") || name;
}
