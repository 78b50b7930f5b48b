// The HTTPS client's counterpart in tests: an HTTPS server and a CONNECT proxy on loopback.
//   node https_server.mjs CERT_DIR   prints {"https":PORT,"proxy":PORT} and runs until stdin closes.
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import net from "node:net";

const dir = process.argv[2];
let connects = 0;

function route(req, res, url, body) {
  const parts = url.pathname.split("/").filter(Boolean);
  const n = Number(parts[1]);
  switch (parts[0]) {
    case "status":
      res.writeHead(n, { "content-type": "text/plain" });
      return res.end(`status ${n}`);
    case "echo": {
      const headers = [];
      for (let i = 0; i < req.rawHeaders.length; i += 2) {
        headers.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
      }
      res.writeHead(200, { "content-type": "application/json" });
      return res.end(JSON.stringify({ method: req.method, headers, body: body.toString("latin1") }));
    }
    case "headers":
      res.setHeader("X-One", ["a", "c"]);
      res.setHeader("X-Two", " b ");
      res.writeHead(200);
      return res.end("ok");
    case "bytes":
      res.writeHead(200, { "content-length": n });
      return res.end("x".repeat(n));
    case "chunked":
      // No length up front: the limit must hold while the body streams.
      res.writeHead(200);
      res.write("x".repeat(Math.floor(n / 2)));
      return setImmediate(() => res.end("x".repeat(n - Math.floor(n / 2))));
    case "slow": {
      const timer = setTimeout(() => res.end("late"), 60_000);
      return res.on("close", () => clearTimeout(timer));
    }
    case "stall":
      res.writeHead(200);
      return res.write("part");
    case "redirect":
      res.writeHead(302, { location: url.searchParams.get("to") });
      return res.end();
    case "connects":
      res.writeHead(200);
      return res.end(String(connects));
    default:
      res.writeHead(404);
      return res.end();
  }
}

const server = https.createServer(
  { cert: fs.readFileSync(`${dir}/server.crt`), key: fs.readFileSync(`${dir}/server.key`) },
  (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => route(req, res, new URL(req.url, "https://localhost"), Buffer.concat(chunks)));
  },
);

const proxy = http.createServer((req, res) => {
  res.writeHead(405);
  res.end();
});
proxy.on("connect", (req, client, head) => {
  connects += 1;
  const colon = req.url.lastIndexOf(":");
  const host = req.url.slice(0, colon).replace(/^\[|\]$/g, "");
  const upstream = net.connect(Number(req.url.slice(colon + 1)), host, () => {
    client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
    upstream.write(head);
    upstream.pipe(client);
    client.pipe(upstream);
  });
  upstream.on("error", () => client.destroy());
  client.on("error", () => upstream.destroy());
});

// Takes connections and never speaks: a TLS handshake there hangs until the connect limit.
const silent = net.createServer(() => {});

await Promise.all([server, proxy, silent].map((s) => new Promise((ok) => s.listen(0, "127.0.0.1", ok))));
process.stdout.write(
  `${JSON.stringify({
    https: server.address().port,
    proxy: proxy.address().port,
    silent: silent.address().port,
  })}\n`,
);
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
