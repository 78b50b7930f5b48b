// The identity stand-in's requests: a tenant's authorize and token endpoints, its key set and
// discovery document, and the control endpoints that tests use to switch answers and read counts.
import { randomToken, splitScope, verifierMatches } from "./tokens.mjs";

const CODE_SECONDS = 600;

// Token answers a test can switch to, in the shapes the platform uses for them.
const SWITCHED = {
  invalid_grant: [400, { error: "invalid_grant", error_description: "The refresh token has expired." }],
  interaction_required: [
    400,
    { error: "interaction_required", error_description: "The user must sign in again." },
  ],
  error: [503, { error: "temporarily_unavailable", error_description: "The service is busy." }],
  error_without_description: [400, { error: "temporarily_unavailable" }],
};
const BAD_GATEWAY =
  "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>";
export const ANSWERS = ["normal", "slow", "bad_gateway", ...Object.keys(SWITCHED)];

const LOOPBACK = new Set(["localhost", "127.0.0.1", "[::1]"]);

function isLoopbackRedirect(uri) {
  try {
    const u = new URL(uri);
    return u.protocol === "http:" && LOOPBACK.has(u.hostname) && !u.hash && !u.username;
  } catch {
    return false;
  }
}

function send(res, status, body, type = "application/json; charset=utf-8") {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  res.writeHead(status, { "content-type": type, "cache-control": "no-store" });
  res.end(text);
}

function page(res, status, message) {
  send(res, status, `<!doctype html><title>Sign-in</title><p>${message}</p>`, "text/html; charset=utf-8");
}

function redirect(res, location) {
  res.writeHead(302, { location, "cache-control": "no-store" });
  res.end();
}

export function createApp(config, signer) {
  // The default person, and others a sign-in may name by its login_hint (their username).
  const people = [config.person, ...(config.people ?? [])];
  const personFor = (hint) =>
    hint === null ? config.person : people.find((p) => p.preferred_username === hint);
  const codes = new Map(); // code -> what the authorize request asked for
  const refreshTokens = new Map(); // token -> { clientId, scope, person, live }
  let base = "";
  let stats;
  let mode;
  const reset = () => {
    stats = { token_requests: 0, authorize_requests: 0, refresh_grants: 0, code_grants: 0 };
    mode = { answer: "normal", times: null, expires_in: config.access_token_seconds };
  };
  reset();

  const issuer = () => `${base}/${config.tenant}/v2.0`;

  async function issueTokens(clientId, scope, person) {
    const { resource, openid, offline } = splitScope(scope);
    const seconds = mode.expires_in;
    const common = { oid: person.oid, sub: person.oid, tid: config.tenant, iss: issuer() };
    const answer = {
      token_type: "Bearer",
      scope: resource.join(" "),
      expires_in: seconds,
      ext_expires_in: seconds,
      access_token: await signer.sign(
        {
          ...common,
          aud: config.audience,
          azp: clientId,
          name: person.name,
          preferred_username: person.preferred_username,
          groups: person.groups,
          scp: resource.map((s) => s.slice(s.lastIndexOf("/") + 1)).join(" "),
        },
        seconds,
      ),
    };
    if (offline) {
      answer.refresh_token = randomToken(48);
      refreshTokens.set(answer.refresh_token, { clientId, scope, person, live: true });
    }
    if (openid) {
      answer.id_token = await signer.sign(
        { ...common, aud: clientId, name: person.name, preferred_username: person.preferred_username },
        3600,
      );
    }
    return answer;
  }

  function authorize(res, q) {
    stats.authorize_requests += 1;
    const redirectUri = q.get("redirect_uri");
    if (q.get("client_id") !== config.client_id) return page(res, 400, "Unknown application.");
    if (!isLoopbackRedirect(redirectUri)) return page(res, 400, "The reply address is not allowed.");
    const back = (pairs) => {
      const target = new URL(redirectUri);
      for (const [k, v] of pairs) target.searchParams.append(k, v);
      if (q.has("state")) target.searchParams.append("state", q.get("state"));
      redirect(res, target.href);
    };
    const invalid = (description) =>
      back([
        ["error", "invalid_request"],
        ["error_description", description],
      ]);
    if (q.get("response_type") !== "code") return invalid("response_type must be code.");
    if ((q.get("response_mode") ?? "query") !== "query") return invalid("response_mode must be query.");
    if (q.get("code_challenge_method") !== "S256") return invalid("code_challenge_method must be S256.");
    if (!/^[A-Za-z0-9_-]{43}$/.test(q.get("code_challenge") ?? ""))
      return invalid("code_challenge is missing.");
    if (!splitScope(q.get("scope")).openid) return invalid("scope must include openid.");
    const person = personFor(q.get("login_hint"));
    if (!person) return page(res, 400, "No account of this tenant has that username.");
    const code = randomToken(32);
    codes.set(code, {
      person,
      clientId: q.get("client_id"),
      redirectUri,
      challenge: q.get("code_challenge"),
      scope: q.get("scope"),
      expires: Date.now() + CODE_SECONDS * 1000,
    });
    return back([["code", code]]);
  }

  async function grant(res, form) {
    const refuse = (description) =>
      send(res, 400, { error: "invalid_grant", error_description: description });
    const clientId = form.get("client_id");
    if (clientId !== config.client_id) {
      return send(res, 400, { error: "unauthorized_client", error_description: "Unknown application." });
    }
    switch (form.get("grant_type")) {
      case "authorization_code": {
        stats.code_grants += 1;
        const entry = codes.get(form.get("code") ?? "");
        codes.delete(form.get("code") ?? "");
        if (!entry || entry.expires < Date.now()) return refuse("The code is unknown, used or expired.");
        if (entry.clientId !== clientId) return refuse("The code was issued to another application.");
        if (form.get("redirect_uri") !== entry.redirectUri)
          return refuse("redirect_uri differs from the sign-in.");
        if (!verifierMatches(form.get("code_verifier"), entry.challenge))
          return refuse("code_verifier does not match.");
        return send(res, 200, await issueTokens(clientId, entry.scope, entry.person));
      }
      case "refresh_token": {
        stats.refresh_grants += 1;
        const entry = refreshTokens.get(form.get("refresh_token") ?? "");
        if (!entry || !entry.live || entry.clientId !== clientId)
          return refuse("The refresh token is not valid.");
        entry.live = false; // rotation: each refresh token works once
        return send(res, 200, await issueTokens(clientId, form.get("scope") || entry.scope, entry.person));
      }
      default:
        return send(res, 400, { error: "unsupported_grant_type", error_description: "Unknown grant_type." });
    }
  }

  async function token(req, res, body) {
    stats.token_requests += 1;
    const answer = mode.answer;
    if (mode.times !== null && --mode.times <= 0) mode = { ...mode, answer: "normal", times: null };
    if (answer === "slow") {
      // Past any sensible time limit; the client gives up first.
      const timer = setTimeout(() => send(res, 504, { error: "temporarily_unavailable" }), config.slow_ms);
      res.on("close", () => clearTimeout(timer));
      return undefined;
    }
    if (answer === "bad_gateway") return send(res, 502, BAD_GATEWAY, "text/html");
    if (SWITCHED[answer]) return send(res, ...SWITCHED[answer]);
    if (!String(req.headers["content-type"] ?? "").startsWith("application/x-www-form-urlencoded")) {
      return send(res, 400, {
        error: "invalid_request",
        error_description: "The body must be form encoded.",
      });
    }
    return grant(res, new URLSearchParams(body.toString("utf8")));
  }

  function control(req, res, path, body) {
    if (req.method === "GET" && path === "stats") return send(res, 200, stats);
    if (req.method === "POST" && path === "reset") {
      reset();
      return send(res, 200, stats);
    }
    if (req.method === "POST" && path === "token") {
      let wanted;
      try {
        wanted = JSON.parse(body.toString("utf8"));
      } catch {
        return send(res, 400, { error: "the body must be JSON" });
      }
      if (!ANSWERS.includes(wanted.answer ?? "normal")) {
        return send(res, 400, { error: `answer must be one of ${ANSWERS.join(", ")}` });
      }
      mode = {
        answer: wanted.answer ?? "normal",
        times: Number.isInteger(wanted.times) && wanted.times > 0 ? wanted.times : null,
        expires_in: Number.isInteger(wanted.expires_in) ? wanted.expires_in : config.access_token_seconds,
      };
      return send(res, 200, mode);
    }
    return send(res, 404, { error: "no such control" });
  }

  async function handle(req, res, body) {
    const url = new URL(req.url, base);
    const parts = url.pathname.split("/").filter(Boolean);
    if (parts[0] === "_control") return control(req, res, parts.slice(1).join("/"), body);
    if (parts[0] !== config.tenant) {
      return send(res, 400, {
        error: "invalid_tenant",
        error_description: `Tenant '${parts[0] ?? ""}' not found.`,
      });
    }
    const rest = parts.slice(1).join("/");
    if (req.method === "GET" && rest === "oauth2/v2.0/authorize") return authorize(res, url.searchParams);
    if (req.method === "POST" && rest === "oauth2/v2.0/token") return token(req, res, body);
    if (req.method === "GET" && rest === "discovery/v2.0/keys") return send(res, 200, signer.jwks);
    if (req.method === "GET" && rest === "v2.0/.well-known/openid-configuration") {
      return send(res, 200, {
        issuer: issuer(),
        authorization_endpoint: `${base}/${config.tenant}/oauth2/v2.0/authorize`,
        token_endpoint: `${base}/${config.tenant}/oauth2/v2.0/token`,
        jwks_uri: `${base}/${config.tenant}/discovery/v2.0/keys`,
        response_types_supported: ["code"],
        code_challenge_methods_supported: ["S256"],
        id_token_signing_alg_values_supported: ["RS256"],
      });
    }
    return send(res, 404, { error: "not_found" });
  }

  return {
    setBase: (b) => {
      base = b;
    },
    issuer,
    handle: (req, res) => {
      const chunks = [];
      req.on("data", (c) => chunks.push(c));
      req.on("end", () => {
        handle(req, res, Buffer.concat(chunks)).catch((e) =>
          send(res, 500, { error: "server_error", error_description: String(e) }),
        );
      });
    },
  };
}
