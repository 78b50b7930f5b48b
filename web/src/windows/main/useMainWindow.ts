import { useEffect, useState } from "preact/hooks";
import { MainWindow, type MainWindowState } from "./MainWindow";

/** The one main-window controller of the view and its state; the controller ends with the view. */
export function useMainWindow(
  create: () => MainWindow = () => new MainWindow(),
): readonly [MainWindow, MainWindowState] {
  const [controller] = useState(create);
  const [state, setState] = useState(() => controller.getState());
  useEffect(() => {
    setState(controller.getState());
    const unsubscribe = controller.subscribe(setState);
    return () => {
      unsubscribe();
      controller.dispose();
    };
  }, [controller]);
  return [controller, state] as const;
}
