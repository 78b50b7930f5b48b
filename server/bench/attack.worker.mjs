// Worker threads do not take --import; load the TypeScript worker through tsx's own registration.
import { register } from "tsx/esm/api";

register();
await import("./attack.worker.ts");
