// The sign-in settings the sync server hands out at /api/config, checked before they reach the host's
// sign-in: the tenant id becomes one segment of the identity platform's address.

import { field, isRecord } from "../store/fieldRules";
import { SignInConfigError } from "./errors";

export interface SignInSettings {
  readonly tenantId: string;
  readonly clientId: string;
  readonly scope: string;
}

const TENANT_SEGMENT = /^[A-Za-z0-9.-]+$/;

function text(record: Readonly<Record<string, unknown>>, key: keyof SignInSettings): string {
  const value = field(record, key);
  if (typeof value !== "string" || value.trim() === "") {
    throw new SignInConfigError(null, `${key} must be a non-empty text`);
  }
  return value;
}

/** The three settings, or a SignInConfigError (status null) that names the first fault. */
export function readSignInSettings(value: unknown): SignInSettings {
  if (!isRecord(value)) throw new SignInConfigError(null, "they are not an object");
  const settings = {
    tenantId: text(value, "tenantId"),
    clientId: text(value, "clientId"),
    scope: text(value, "scope"),
  };
  // "." and ".." are segments too, but ones that climb the path.
  if (!TENANT_SEGMENT.test(settings.tenantId) || /^\.+$/.test(settings.tenantId)) {
    throw new SignInConfigError(null, 'tenantId must be letters, digits, "-" and "." only');
  }
  return settings;
}
