#!/usr/bin/env node
// A stand-in browser for sign-in tests: xdg-open runs it through BROWSER with the authorize
// address. It follows the redirects (https with the test authority, plain http only to loopback),
// as a browser would, to the program's loopback port, and ends once the last page has arrived.
//
// Environment: TASKLARK_TEST_CA_FILE (the test authority), STANDIN_BROWSER_LOG (optional: a file
// that gets one JSON line per page visited: {"url","status","body"}), STANDIN_LOGIN_HINT (optional:
// the username to sign in as, added to the first address as its login_hint).
import fs from "node:fs";
import http from "node:http";
import https from "node:https";

const LOOPBACK = new Set(["localhost", "127.0.0.1", "[::1]"]);
const ca = process.env.TASKLARK_TEST_CA_FILE ? fs.readFileSync(process.env.TASKLARK_TEST_CA_FILE) : undefined;

function get(url) {
  return new Promise((resolve, reject) => {
    const target = new URL(url);
    let client;
    if (target.protocol === "https:") client = https;
    else if (target.protocol === "http:" && LOOPBACK.has(target.hostname)) client = http;
    else return reject(new Error(`will not visit ${url}`));
    const req = client.get(target, { ca, agent: false, headers: { accept: "text/html" } }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () =>
        resolve({
          status: res.statusCode,
          headers: res.headers,
          body: Buffer.concat(chunks).toString("utf8"),
        }),
      );
      res.on("error", reject);
    });
    req.on("error", reject);
  });
}

function log(entry) {
  if (process.env.STANDIN_BROWSER_LOG)
    fs.appendFileSync(process.env.STANDIN_BROWSER_LOG, `${JSON.stringify(entry)}\n`);
}

let url = process.argv[2];
if (process.env.STANDIN_LOGIN_HINT && URL.canParse(url)) {
  const first = new URL(url);
  if (!first.searchParams.has("login_hint"))
    first.searchParams.set("login_hint", process.env.STANDIN_LOGIN_HINT);
  url = first.href;
}
try {
  for (let hop = 0; hop < 10; hop += 1) {
    const page = await get(url);
    log({ url, status: page.status, body: page.body });
    if (page.status < 300 || page.status > 399 || !page.headers.location) process.exit(0);
    url = new URL(page.headers.location, url).href;
  }
  throw new Error("too many redirects");
} catch (e) {
  log({ url, error: String(e.message ?? e) });
  process.stderr.write(`stand-in browser: ${e.message ?? e}\n`);
  process.exit(1);
}
