// Set-up for component tests in jsdom.
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

// React checks this flag before it accepts act() outside its own test renderer
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => cleanup());
