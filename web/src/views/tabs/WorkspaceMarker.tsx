import type { Workspace } from "../../store";
import { AvatarStack } from "../AvatarStack";
import { Icon } from "../common/icons";
import { presenceTitle, presentIn } from "./presence";
import type { WorkspacePresence } from "./presence";

export function SharedIcon({ syncing }: { syncing: boolean }) {
  return (
    <span
      class={`shared-icon inline-flex shrink-0 ${syncing ? "opacity-70" : "opacity-30"}`}
      title={syncing ? "Shared" : "Shared · not syncing right now"}
    >
      <Icon name="people" size={12} />
    </span>
  );
}

interface WorkspaceMarkerProps {
  readonly ws: Workspace;
  readonly presence: WorkspacePresence;
  readonly syncing: boolean;
}

/** Beside a workspace's name: the others present in it, else the shared icon, else nothing. */
export function WorkspaceMarker({ ws, presence, syncing }: WorkspaceMarkerProps) {
  if (!ws.shared) return null;
  const people = presentIn(ws, presence);
  if (people.length === 0) return <SharedIcon syncing={syncing} />;
  return <AvatarStack people={people} title={presenceTitle(ws, people)} />;
}
