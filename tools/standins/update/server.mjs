#!/usr/bin/env node
// Stand-in for the update endpoint, over HTTPS on loopback with a test authority's certificate.
//
//   node server.mjs TLS_DIR FILES_DIR
//
// Prints "listening PORT" once it accepts connections (it picks a free port), then one line per
// request: "GET /path accept=<Accept> agent=<User-Agent>". Routes:
//   /files/NAME        200 with FILES_DIR/NAME (a manifest or a package), 404 when missing
//   /status/CODE       that status and no body (204 "no update", 404, ...)
//   /stall/NAME        200 with the length of FILES_DIR/NAME, its first half, then nothing more
//   /redirect/PATH     302 to http://127.0.0.1:PORT/PATH (a redirect that leaves https)
import { createServer } from "node:https";
import { readFileSync, existsSync } from "node:fs";
import { join, basename } from "node:path";

const [tlsDir, filesDir] = process.argv.slice(2);
if (!tlsDir || !filesDir) {
  console.error("usage: server.mjs TLS_DIR FILES_DIR");
  process.exit(2);
}

const stalled = new Set();

const server = createServer(
  {
    key: readFileSync(join(tlsDir, "server.key")),
    cert: readFileSync(join(tlsDir, "server.crt")),
  },
  (req, res) => {
    console.log(
      `${req.method} ${req.url} accept=${req.headers.accept ?? ""} agent=${req.headers["user-agent"] ?? ""}`,
    );
    const [, route, rest = ""] = req.url.match(/^\/([^/]+)\/?(.*)$/) ?? [];
    // Names are file names in FILES_DIR only.
    const file = rest && join(filesDir, basename(rest));
    if (route === "files" && file && existsSync(file)) {
      const body = readFileSync(file);
      res.writeHead(200, {
        "content-type": "application/octet-stream",
        "content-length": body.length,
      });
      res.end(body);
    } else if (route === "status" && /^\d{3}$/.test(rest)) {
      res.writeHead(Number(rest));
      res.end();
    } else if (route === "stall" && file && existsSync(file)) {
      const body = readFileSync(file);
      res.writeHead(200, {
        "content-type": "application/octet-stream",
        "content-length": body.length,
      });
      res.write(body.subarray(0, Math.floor(body.length / 2)));
      stalled.add(res);
      res.on("close", () => stalled.delete(res));
    } else if (route === "redirect") {
      res.writeHead(302, {
        location: `http://127.0.0.1:${server.address().port}/${rest}`,
      });
      res.end();
    } else {
      res.writeHead(404);
      res.end();
    }
  },
);

server.listen(0, "127.0.0.1", () =>
  console.log(`listening ${server.address().port}`),
);
for (const signal of ["SIGTERM", "SIGINT"]) {
  process.on(signal, () => {
    for (const res of stalled) res.destroy();
    server.close(() => process.exit(0));
  });
}
