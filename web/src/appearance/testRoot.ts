// A stand-in for the root element: the style and attribute calls the appearance code makes, and a
// window that records the events dispatched on it. The unit tests run without a DOM.

export interface TestRoot {
  readonly element: HTMLElement;
  readonly props: Map<string, string>;
  readonly attributes: Map<string, string>;
  readonly events: string[];
}

export function createTestRoot(): TestRoot {
  const props = new Map<string, string>();
  const attributes = new Map<string, string>();
  const events: string[] = [];
  const view = new EventTarget();
  const record = (event: Event) => events.push(event.type);
  for (const type of ["densitychange"]) view.addEventListener(type, record);
  const element = {
    style: {
      setProperty: (name: string, value: string) => void props.set(name, value),
      removeProperty: (name: string) => {
        const old = props.get(name) ?? "";
        props.delete(name);
        return old;
      },
      getPropertyValue: (name: string) => props.get(name) ?? "",
    },
    setAttribute: (name: string, value: string) => void attributes.set(name, value),
    getAttribute: (name: string) => attributes.get(name) ?? null,
    removeAttribute: (name: string) => void attributes.delete(name),
    toggleAttribute: (name: string, force: boolean) => {
      if (force) attributes.set(name, "");
      else attributes.delete(name);
      return force;
    },
    ownerDocument: { defaultView: view },
  };
  return { element: element as unknown as HTMLElement, props, attributes, events };
}
