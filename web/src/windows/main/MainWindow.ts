// The main window's shape and place: the start sequence, collapse, pin, the resets, hide and exit, and
// the following of moves and resizes. The state lives here, outside component state, so every handler
// acts on the state as it is when it runs, never on a value captured at an earlier draw.

import {
  availableMonitors,
  currentWindow,
  disableAutostart,
  enableAutostart,
  exitProcess,
  isAutostartEnabled,
  primaryMonitor,
  type Monitor,
  type Position,
  type ShellWindow,
  type Size,
} from "../../shell";
import { defaultStorage, type StorageLike } from "../../store/storage";
import {
  COLLAPSED_SIZE,
  DEFAULT_SIZE,
  clampAnchor,
  collapsedX,
  defaultPlace,
  expandedX,
  isOnSomeMonitor,
  toLogical,
  type Rect,
} from "./geometry";
import { askChangelogFlag, report } from "./hostReports";
import { planStart, savedRectOf, type StartPlan } from "./startPlan";
import {
  mergeWindowState,
  readCollapsed,
  readPinned,
  readWindowState,
  resetWindowState,
  storeCollapsed,
  storePinned,
} from "./windowStorage";

export interface MainWindowState {
  readonly isPinned: boolean;
  readonly isCollapsed: boolean;
  readonly expandedSize: Size;
  readonly windowPosition: Position;
  readonly collapseAnchor: number;
  readonly isAutostart: boolean;
  readonly blinkCount: number;
}

export const INITIAL_WINDOW_STATE: MainWindowState = {
  isPinned: true,
  isCollapsed: false,
  expandedSize: DEFAULT_SIZE,
  windowPosition: { x: 0, y: 0 },
  collapseAnchor: 1,
  isAutostart: false,
  blinkCount: 0,
};

export const UPDATE_CHECK_INTERVAL_MS = 10 * 60 * 1000;

/** What the start hands back to the main view once the window is shown. */
export interface StartHooks {
  /** Opens "What's new" since the version. */
  readonly openWhatsNew: (sinceVersion: string) => void;
  /** The update check; it reports its own state to the host. */
  readonly runUpdateCheck: () => Promise<void>;
}

let announceShown: () => void = () => {};
const shown = new Promise<void>((resolve) => (announceShown = resolve));

/**
 * Settles once a main window's start has shown and focused it (or failed before): what can wait for
 * that then no longer competes with the start for the page and the host.
 */
export function mainWindowShown(): Promise<void> {
  return shown;
}

/** The placement's first question, asked ahead: every monitor for a saved place, else the primary one. */
interface MonitorQuestion {
  readonly all?: Promise<Monitor[]>;
  readonly primary?: Promise<Monitor | null>;
}

function firstMonitorQuestion(saved: Rect | null): MonitorQuestion {
  const asked: MonitorQuestion = saved ? { all: availableMonitors() } : { primary: primaryMonitor() };
  // A failure is met where the answer is read, after the flag's.
  void (asked.all ?? asked.primary)?.catch(() => {});
  return asked;
}

export class MainWindow {
  private state: MainWindowState = INITIAL_WINDOW_STATE;
  private readonly listeners = new Set<(state: MainWindowState) => void>();
  private readonly disposers: (() => void)[] = [];
  private disposed = false;
  private started = false;

  constructor(
    private readonly window: ShellWindow = currentWindow(),
    private readonly storage: StorageLike = defaultStorage(),
  ) {}

  getState(): MainWindowState {
    return this.state;
  }

  subscribe(listener: (state: MainWindowState) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Ends the following of moves, the update repeat and any start still under way. */
  dispose(): void {
    this.disposed = true;
    for (const dispose of this.disposers.splice(0)) dispose();
    this.listeners.clear();
  }

  private set(patch: Partial<MainWindowState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener(this.state);
  }

  private async moveTo(position: Position): Promise<void> {
    await this.window.setPosition("logical", position);
    // A shell that reports its own moves sends the same place again; one that does not must not
    // leave the next expand computing from where the window was before.
    this.set({ windowPosition: position });
  }

  private placement: Promise<StartPlan> | null = null;

  /**
   * The start's steps up to the show: read the stored shape, place the window and report its states.
   * Runs once; the main page begins it before its first draw, so the window is placed while the view
   * is built and shows as soon as the view is there.
   */
  prepare(): Promise<StartPlan> {
    return (this.placement ??= this.placeAndReport());
  }

  /** Runs once. Each step waits for the one before it. */
  async start(hooks: StartHooks): Promise<void> {
    if (this.started) return;
    this.started = true;
    let plan: StartPlan;
    try {
      plan = await this.prepare();
      // Sent together: the shell answers a page's calls in the order they came.
      await Promise.all([this.window.show().catch(() => {}), this.window.setFocus().catch(() => {})]);
    } finally {
      announceShown();
    }
    if (this.disposed) return;

    // Followed from the moment the window is shown: a slow or hanging update check must not stop it.
    this.follow();
    if (plan.whatsNewSince !== null) hooks.openWhatsNew(plan.whatsNewSince);
    const enabled = await isAutostartEnabled().catch(() => false);
    if (this.disposed) return;
    this.set({ isAutostart: enabled === true });
    await report("set_tray_autostart_state", { enabled: enabled === true });
    await hooks.runUpdateCheck().catch(() => {});
    if (this.disposed) return;
    const timer = setInterval(() => void hooks.runUpdateCheck().catch(() => {}), UPDATE_CHECK_INTERVAL_MS);
    this.disposers.push(() => clearInterval(timer));
  }

  /** Places the window and reports its states. */
  private async placeAndReport(): Promise<StartPlan> {
    const record = readWindowState(this.storage);
    const pinned = readPinned(this.storage);
    // The placement's first question goes out with the flag's: the shell answers a page's calls in
    // the order they came, so the host still sees the flag asked first, and the window shows a round
    // trip sooner. What it answers is read only once the flag is in.
    const flag = askChangelogFlag();
    const monitors = firstMonitorQuestion(savedRectOf(record));
    const changelogFlag = await flag;
    const plan = planStart({ record, pinned, collapsed: readCollapsed(this.storage), changelogFlag });

    try {
      await this.place(plan.savedRect, monitors);
      if (plan.expandedSize) {
        this.set({ expandedSize: plan.expandedSize });
        if (!plan.startCollapsed) await this.window.setSize("logical", plan.expandedSize);
      }
      await this.window.setAlwaysOnTop(plan.pinned);
      this.set({ isPinned: plan.pinned });
      if (plan.startCollapsed) {
        this.set({ isCollapsed: true });
        if (plan.collapseAnchor !== null) this.set({ collapseAnchor: plan.collapseAnchor });
        await this.placePill();
      }
    } catch {
      // A failed shell call ends the placement there; the window is still shown.
    }

    // Not waited for: the shell answers a page's calls in the order they came, so the host has them
    // all before the show that follows. Their failures are ignored.
    void report("set_tray_pin_state", { isPinned: this.state.isPinned });
    void report("set_tray_collapse_text", { isCollapsed: plan.startCollapsed });
    void report("set_skip_taskbar", { skip: plan.startCollapsed });
    return plan;
  }

  private async place(saved: Rect | null, asked: MonitorQuestion): Promise<void> {
    if (saved) {
      if (isOnSomeMonitor(saved, await (asked.all ?? availableMonitors()))) {
        await this.moveTo({ x: saved.x, y: saved.y });
        return;
      }
      const primary = await primaryMonitor();
      if (!primary) return;
      const place = defaultPlace(primary);
      await this.moveTo(place);
      resetWindowState(place, this.storage);
      storeCollapsed(false, this.storage);
      return;
    }
    const primary = await (asked.primary ?? primaryMonitor());
    if (primary) await this.moveTo(defaultPlace(primary));
  }

  /**
   * A start in the collapsed shape puts the pill where collapsing the expanded window at its place
   * would have put it, so that expanding brings the window back to that place.
   */
  private async placePill(): Promise<void> {
    const { windowPosition: p, expandedSize, collapseAnchor } = this.state;
    await this.moveTo({ x: collapsedX(p.x, expandedSize.width, collapseAnchor), y: p.y });
    await this.window.setSize("logical", COLLAPSED_SIZE);
  }

  private follow(): void {
    // Whether an event belongs to the expanded window is decided when it arrives and checked again
    // once the scale is known, so neither the pill's place nor its size is kept as the expanded one.
    this.disposers.push(
      this.window.onMoved((physical) => {
        const expanded = !this.state.isCollapsed;
        void this.scale().then((scale) => {
          if (scale === null) return;
          const p = toLogical(physical, scale);
          this.set({ windowPosition: p });
          if (expanded && !this.state.isCollapsed) mergeWindowState({ x: p.x, y: p.y }, this.storage);
        });
      }),
      this.window.onResized((physical) => {
        if (this.state.isCollapsed) return;
        void this.scale().then((scale) => {
          if (scale === null || this.state.isCollapsed) return;
          const size = toLogical(physical, scale);
          this.set({ expandedSize: size });
          mergeWindowState({ width: size.width, height: size.height }, this.storage);
        });
      }),
    );
  }

  private async scale(): Promise<number | null> {
    try {
      const scale = await this.window.scaleFactor();
      return this.disposed ? null : scale;
    } catch {
      return null;
    }
  }

  /** Collapses with the anchor (the pointer's relative x on a double-click, 1 from the menus), or expands. */
  async toggleCollapse(relativeX = 1): Promise<void> {
    const collapsing = !this.state.isCollapsed;
    this.set({ isCollapsed: collapsing });
    storeCollapsed(collapsing, this.storage);
    const { windowPosition: p, expandedSize } = this.state;
    if (collapsing) {
      const anchor = clampAnchor(relativeX);
      this.set({ collapseAnchor: anchor });
      mergeWindowState(
        {
          originalWidth: expandedSize.width,
          originalHeight: expandedSize.height,
          originalX: p.x,
          originalY: p.y,
          collapseRelativeX: anchor,
        },
        this.storage,
      );
      await this.moveTo({ x: collapsedX(p.x, expandedSize.width, anchor), y: p.y });
      await this.window.setSize("logical", COLLAPSED_SIZE);
    } else {
      await this.moveTo({ x: expandedX(p.x, expandedSize.width, this.state.collapseAnchor), y: p.y });
      await this.window.setSize("logical", expandedSize);
    }
    await report("set_tray_collapse_text", { isCollapsed: collapsing });
    await report("set_skip_taskbar", { skip: collapsing });
  }

  /** Expands first when collapsed, so what opens next can be seen. */
  async expand(): Promise<void> {
    if (this.state.isCollapsed) await this.toggleCollapse(1);
  }

  async togglePin(): Promise<void> {
    const pinned = !this.state.isPinned;
    this.set({ isPinned: pinned });
    await this.window.setAlwaysOnTop(pinned);
    storePinned(pinned, this.storage);
    await report("set_tray_pin_state", { isPinned: pinned });
  }

  async toggleAutostart(): Promise<void> {
    const enabled = await isAutostartEnabled();
    if (enabled) await disableAutostart();
    else await enableAutostart();
    this.set({ isAutostart: !enabled });
    await report("set_tray_autostart_state", { enabled: !enabled });
  }

  private expandedAfterReset(): void {
    this.set({ isCollapsed: false, collapseAnchor: 1, expandedSize: DEFAULT_SIZE });
    storeCollapsed(false, this.storage);
  }

  /** The title-bar menu's reset: expanded, default size and place, shown and focused. */
  async resetWindowPosition(): Promise<void> {
    this.expandedAfterReset();
    await report("update_open_menu_text", { visible: true });
    await report("set_tray_collapse_text", { isCollapsed: false });
    await report("set_skip_taskbar", { skip: false });
    await this.window.setSize("logical", DEFAULT_SIZE);
    const primary = await primaryMonitor();
    if (primary) {
      const place = defaultPlace(primary);
      await this.moveTo(place);
      resetWindowState(place, this.storage);
    }
    await this.window.show();
    await this.window.setFocus();
  }

  /** After the host's own reset from the notification area: take over the place it chose. */
  async afterTrayReset(): Promise<void> {
    this.expandedAfterReset();
    await report("set_skip_taskbar", { skip: false });
    let place: Position;
    try {
      place = toLogical(await this.window.outerPosition(), await this.window.scaleFactor());
    } catch {
      return;
    }
    this.set({ windowPosition: place });
    resetWindowState(place, this.storage);
  }

  async hideWindow(): Promise<void> {
    await this.window.hide();
    await report("update_open_menu_text", { visible: false });
  }

  async exitApp(): Promise<void> {
    await exitProcess(0);
  }

  blink(): void {
    this.set({ blinkCount: this.state.blinkCount + 1 });
  }
}
