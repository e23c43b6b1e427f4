// A tiny static server for build-web/site: `node serve.mjs DIR [PORT]` serves DIR until
// stopped (port 0 or none: any free port) and prints the address. The page's tests start it
// in-process through serve().
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// `extra` maps paths of the site ('/remote-config.json') to contents served in place of files.
export function serve(root, port = 0, host = '127.0.0.1', extra = {}) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      const given = Object.hasOwn(extra, path) ? extra[path] : undefined;
      if (given === undefined && (await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = given !== undefined ? Buffer.from(given) : await readFile(file);
      res.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done({ server, url: `http://${host}:${server.address().port}/` }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port = '0', host = '127.0.0.1'] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.mjs DIR [PORT] [HOST]');
    process.exit(2);
  }
  const { url } = await serve(root, Number(port), host);
  console.log(`serving ${resolve(root)} at ${url} (Ctrl-C stops)`);
}
