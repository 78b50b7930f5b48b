// What a service call answers: a value, or a refusal with its HTTP status and a text for the client.

export type Outcome<T> = { readonly ok: true; readonly value: T } | Refusal;

export interface Refusal {
  readonly ok: false;
  readonly status: number;
  readonly error: string;
}

export const ok = <T>(value: T): Outcome<T> => ({ ok: true, value });

export const refuse = (status: number, error: string): Refusal => ({ ok: false, status, error });
