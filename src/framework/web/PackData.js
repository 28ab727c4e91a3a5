// Packs the game's data directory into the page's one data file, each
// distinct content once: tracks of one look share their song and most of
// their tiles, and the download carries those bytes a single time.
//
//   node PackData.js DATA-DIR OUT-FILE
//
// The file: a 32-bit little-endian length, that many bytes of JSON
// ({"files": [[path, offset, size], ...]}, offsets from the end of the
// JSON), then the contents. The page writes every listed file into /data
// before the game starts, so the game reads the same tree as on the desktop.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

if (process.argv.length !== 4) {
  console.error('usage: node PackData.js DATA-DIR OUT-FILE');
  process.exit(2);
}
const root = path.resolve(process.argv[2]);
const out = process.argv[3];

function walk(dir, into) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full, into);
    else if (entry.isFile()) into.push(full);
  }
  return into;
}

const files = [];
const blobs = [];
const seen = new Map();
let offset = 0;
for (const full of walk(root, [])) {
  const bytes = fs.readFileSync(full);
  const digest = crypto.createHash('sha256').update(bytes).digest('hex');
  let at = seen.get(digest);
  if (at === undefined) {
    at = offset;
    seen.set(digest, at);
    blobs.push(bytes);
    offset += bytes.length;
  }
  files.push([path.relative(root, full).split(path.sep).join('/'), at, bytes.length]);
}
if (!files.length) {
  console.error(`PackData.js: no files in ${root}`);
  process.exit(1);
}
const header = Buffer.from(JSON.stringify({ files }), 'utf8');
const length = Buffer.alloc(4);
length.writeUInt32LE(header.length, 0);
const temporary = out + '.tmp';
fs.writeFileSync(temporary, Buffer.concat([length, header, ...blobs]));
fs.renameSync(temporary, out);
console.log(`PackData.js: ${files.length} files, ${blobs.length} distinct, ${offset} bytes of contents`);
