// The hub: `changed` fetches the workspace it names when this copy lacks that version, presence comes in as snapshots, and this user's own
// location is reported (nothing while the page is hidden). A closed or failed hub is started again later.

import { PRESENCE_DELAY_MS, RETRY_DELAY_MS, type PresenceLocation } from "./engineTypes";
import type { EngineCalls, EngineState } from "./engineState";
import { isConnected, type CreateHub, type HubLike } from "./hubConnection";
import type { PageEvents } from "./pageEvents";
import { PresenceBook, readPresenceSnapshot } from "./presenceBook";

export class HubLink {
  private hub: HubLike | null = null;
  private hereTimer: ReturnType<typeof setTimeout> | undefined;
  private location: PresenceLocation | null = null;
  private reported = "";
  private readonly presence = new PresenceBook();

  constructor(
    private readonly state: EngineState,
    private readonly calls: EngineCalls,
    private readonly createHub: CreateHub,
    private readonly page: PageEvents,
  ) {}

  stop(): void {
    clearTimeout(this.hereTimer);
    this.drop();
  }

  connect(generation: number): void {
    const state = this.state;
    const hub = this.createHub(`${state.client.base}/api/changes`, () => state.client.getAccessToken());
    this.hub = hub;
    hub.on("changed", (id: unknown, version: unknown) => {
      if (typeof id === "string" && !state.creating.has(id)) this.calls.changed(id, version);
    });
    hub.on("presence", (id: unknown, value: unknown) => {
      const snapshot = readPresenceSnapshot(value);
      if (this.hub === hub && typeof id === "string" && snapshot !== null) this.applyPresence(snapshot, [id]);
    });
    hub.onreconnected(() => this.hubUp(hub));
    hub.onreconnecting(() => {
      if (this.hub === hub) this.clearPresence();
    });
    hub.onclose(() => {
      if (this.hub !== hub) return;
      this.clearPresence();
      if (state.generation === generation) this.restartLater(hub, generation);
    });
    this.startHub(hub, generation);
  }

  private startHub(hub: HubLike, generation: number): void {
    hub.start().then(
      () => this.hubUp(hub),
      () => {
        if (this.hub === hub && this.state.generation === generation) this.restartLater(hub, generation);
      },
    );
  }

  private restartLater(hub: HubLike, generation: number): void {
    setTimeout(() => {
      if (this.hub === hub) this.startHub(hub, generation);
    }, RETRY_DELAY_MS);
  }

  private hubUp(hub: HubLike): void {
    if (this.hub !== hub) return;
    this.reported = "";
    this.report();
    hub.invoke("Presence").then(
      (value: unknown) => {
        const snapshot = readPresenceSnapshot(value);
        if (this.hub === hub && snapshot !== null) this.applyPresence(snapshot, this.state.records.keys());
      },
      () => {},
    );
    void this.calls.refresh();
  }

  drop(): void {
    const hub = this.hub;
    this.hub = null;
    hub?.stop().catch(() => {});
  }

  setLocation(location: PresenceLocation | null): void {
    this.location = location === null ? null : { workspace: location.workspace, todo: location.todo ?? null };
    clearTimeout(this.hereTimer);
    this.hereTimer = setTimeout(() => this.report(), PRESENCE_DELAY_MS);
  }

  report(): void {
    const hub = this.hub;
    if (hub === null || !isConnected(hub)) return;
    const location = this.page.hidden() ? null : this.location;
    const text = JSON.stringify(location);
    if (text === this.reported) return;
    this.reported = text;
    hub.invoke("Here", location?.workspace ?? null, location?.todo ?? null).catch(() => {
      if (this.reported === text) this.reported = "";
    });
  }

  private applyPresence(snapshot: Parameters<PresenceBook["apply"]>[0], ids: Iterable<string>): void {
    this.presence.apply(snapshot, ids);
    this.publishPresence();
  }

  clearPresence(): void {
    this.presence.clear();
    this.publishPresence();
  }

  forgetPresence(id: string): void {
    this.presence.forget(id);
    this.publishPresence();
  }

  publishPresence(): void {
    this.state.host.presence(this.presence.publish(this.state.account?.id ?? null));
  }
}
