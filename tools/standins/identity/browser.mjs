#!/usr/bin/env node
// A stand-in browser for sign-in tests: xdg-open runs it through BROWSER with the address it is
// given (an https address, or a local file: page or its path). It follows redirects and refreshes
// (https with the test authority, plain http only to loopback, files only as the first page), as a
// browser would, to the program's loopback port, and ends once the last page has arrived.
//
// Environment: TASKLARK_TEST_CA_FILE (the test authority), STANDIN_BROWSER_LOG (optional: a file
// that gets one JSON line per page visited: {"url","status","body"}), STANDIN_LOGIN_HINT (optional:
// the username to sign in as, added to the first address it goes to as its login_hint),
// STANDIN_BROWSER_HOLD (optional: a path; after the first page the browser stays open until it
// exists, so a test can look at the machine while the browser is open).
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import { fileURLToPath, pathToFileURL } from "node:url";

const LOOPBACK = new Set(["localhost", "127.0.0.1", "[::1]"]);
const ca = process.env.TASKLARK_TEST_CA_FILE ? fs.readFileSync(process.env.TASKLARK_TEST_CA_FILE) : undefined;

function get(url, first) {
  return new Promise((resolve, reject) => {
    const target = new URL(url);
    if (target.protocol === "file:" && first) {
      const body = fs.readFileSync(fileURLToPath(target), "utf8");
      return resolve({ status: 200, headers: {}, body });
    }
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

const ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'" };

// The target of <meta http-equiv=refresh content="N;url=...">, if the page has one.
function refreshTarget(body) {
  const meta = /<meta\s+http-equiv=["']?refresh["']?\s+content="\s*\d+\s*;\s*url=([^"]*)"/i.exec(body);
  return meta ? meta[1].replace(/&(amp|lt|gt|quot|#39);/g, (_, name) => ENTITIES[name]) : undefined;
}

function withLoginHint(address) {
  if (!process.env.STANDIN_LOGIN_HINT || !URL.canParse(address)) return address;
  const first = new URL(address);
  if (first.protocol !== "https:" || first.searchParams.has("login_hint")) return address;
  first.searchParams.set("login_hint", process.env.STANDIN_LOGIN_HINT);
  return first.href;
}

async function hold() {
  const path = process.env.STANDIN_BROWSER_HOLD;
  while (path && !fs.existsSync(path)) await new Promise((ok) => setTimeout(ok, 50));
}

// A desktop's file handler passes a local page as a plain path.
const given = process.argv[2]?.startsWith("/") ? pathToFileURL(process.argv[2]).href : process.argv[2];
let url = withLoginHint(given);
let hinted = url !== given;
try {
  for (let hop = 0; hop < 10; hop += 1) {
    const page = await get(url, hop === 0);
    log({ url, status: page.status, body: page.body });
    if (hop === 0) await hold();
    const refresh = page.status === 200 ? refreshTarget(page.body) : undefined;
    let next;
    if (refresh) next = new URL(refresh, url).href;
    else if (page.status >= 300 && page.status <= 399 && page.headers.location)
      next = new URL(page.headers.location, url).href;
    else process.exit(0);
    // The hint goes on the first https address, also when a local page led there.
    if (!hinted) {
      url = withLoginHint(next);
      hinted = url !== next;
    } else url = next;
  }
  throw new Error("too many redirects");
} catch (e) {
  log({ url, error: String(e.message ?? e) });
  process.stderr.write(`stand-in browser: ${e.message ?? e}\n`);
  process.exit(1);
}
