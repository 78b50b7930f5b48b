#!/usr/bin/env node
// What another local account could try while the stand-in browser holds a sign-in open. Reads
// from the browser's log the authorize address it was led to, then (1) looks for that address, its
// state and its code challenge in every readable /proc/*/cmdline and /proc/*/environ, and (2) sends
// the program's port a code with a guessed state and one with the state altered by one character,
// over 127.0.0.1 and [::1]. The secrets stay in this process's memory, never in an argument.
// Prints {"port", "scanned", "browser_seen", "found", "injected"}.
// Usage: hijack_attempt.mjs <browser log>
import fs from "node:fs";
import http from "node:http";

const pages = fs
  .readFileSync(process.argv[2], "utf8")
  .trim()
  .split("\n")
  .map((line) => JSON.parse(line));
const first = pages[0];
// The first page is the address itself, or a local page that forwards to it.
const refresh = /http-equiv=["']?refresh["']?\s+content="\s*\d+\s*;\s*url=([^"]*)"/i.exec(first.body ?? "");
const address = new URL(
  refresh ? refresh[1].replace(/&amp;/g, "&").replace(/&quot;/g, '"').replace(/&#39;/g, "'") : first.url,
);
const state = address.searchParams.get("state");
const challenge = address.searchParams.get("code_challenge");
if (!state || !challenge) throw new Error(`no state or challenge in ${first.url}`);
const secrets = [address.href, state, challenge];

let scanned = 0;
let browserSeen = false;
const found = [];
for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
  for (const file of ["cmdline", "environ"]) {
    let bytes;
    try {
      bytes = fs.readFileSync(`/proc/${pid}/${file}`, "latin1");
    } catch {
      continue; // gone, or not ours to read
    }
    scanned += 1;
    if (file === "cmdline" && bytes.includes("browser.mjs")) browserSeen = true;
    if (secrets.some((secret) => bytes.includes(secret)))
      found.push(`${pid} ${file}: ${bytes.split("\0").join(" ").slice(0, 120)}`);
  }
}

const port = Number(new URL(address.searchParams.get("redirect_uri")).port);
const altered = state.slice(0, -1) + (state.endsWith("A") ? "B" : "A");
function send(host, sentState) {
  return new Promise((resolve) => {
    const req = http.get({ host, port, path: `/?code=stolen-code&state=${sentState}`, timeout: 10_000 }, (res) => {
      let body = "";
      res.on("data", (c) => (body += c));
      res.on("end", () => resolve({ host, status: res.statusCode, failure_page: body.includes("Sign-in didn't work.") }));
    });
    req.on("timeout", () => req.destroy(new Error("no answer")));
    req.on("error", (e) => resolve({ host, error: e.message }));
  });
}
const injected = [];
for (const host of ["127.0.0.1", "::1"])
  for (const sentState of ["guessed-state-00000000", altered]) injected.push(await send(host, sentState));
process.stdout.write(`${JSON.stringify({ port, scanned, browser_seen: browserSeen, found, injected })}\n`);
