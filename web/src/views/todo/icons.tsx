// The to-do views' own icons, by their names in the shared sprite (../common/icons).

import { Icon } from "../common/icons";

interface IconProps {
  readonly size?: number;
  readonly class?: string;
}

export const FlagIcon = (props: IconProps) => <Icon name="flag" {...props} />;
export const RepeatIcon = (props: IconProps) => <Icon name="repeat" {...props} />;
export const PersonPlusIcon = (props: IconProps) => <Icon name="personPlus" {...props} />;
export const CloseIcon = (props: IconProps) => <Icon name="close" {...props} />;
export const GripIcon = (props: IconProps) => <Icon name="grip" {...props} />;
