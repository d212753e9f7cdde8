// A static server for the built page on 127.0.0.1, for trying the game and for the browser test:
//   node web/serve.mjs build-web/site [port]
// Serves the precompressed copy (file.gz) where the browser takes gzip, and the types the page
// needs (application/wasm for streaming compilation). Port 0 picks a free one; the address is
// printed on the first line.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

export function serve(root, port = 0, host = '127.0.0.1') {
  const base = resolve(root);
  const server = createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    // Nothing outside the site's folder.
    if (file !== base && !file.startsWith(base + sep)) { res.writeHead(403).end(); return; }
    let stat;
    try { stat = statSync(file); } catch { res.writeHead(404).end('not found'); return; }
    if (!stat.isFile()) { res.writeHead(404).end('not found'); return; }
    const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    let send = file;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      try {
        if (statSync(file + '.gz').isFile()) { send = file + '.gz'; headers['Content-Encoding'] = 'gzip'; headers.Vary = 'Accept-Encoding'; }
      } catch { /* no compressed copy */ }
    }
    headers['Content-Length'] = statSync(send).size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') { res.end(); return; }
    createReadStream(send).pipe(res);
  });
  return new Promise((ok) => server.listen(port, host, () => ok(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const root = process.argv[2] || 'build-web/site';
  const port = Number(process.argv[3] || 8080);
  const server = await serve(root, port);
  console.log(`http://127.0.0.1:${server.address().port}/`);
}
