import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig } from "eslint/config";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig([
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, tseslint.configs.recommended],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // as the compiler's noUnused* options: a leading underscore marks a parameter as unused on purpose,
      // and a member taken out of a rest copy is dropped on purpose
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", ignoreRestSiblings: true }],
    },
  },
  {
    // components and hooks reach the bridge only through its context (useBridge()); its types are free
    files: ["src/components/**/*.{ts,tsx}", "src/hooks/**/*.{ts,tsx}"],
    // the update service is one object for the page, made once from the shell's updater
    ignores: ["src/components/update/updates.ts", "**/*.test.{ts,tsx}"],
    rules: {
      "@typescript-eslint/no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              regex: "(^|/)bridge(/(?!BridgeContext$)|$)",
              allowTypeImports: true,
              message: "Components and hooks reach the bridge through useBridge() (bridge/BridgeContext).",
            },
          ],
        },
      ],
    },
  },
  {
    // the data core: free of React and of the bridge
    files: ["src/logic/**/*.{ts,tsx}"],
    ignores: ["**/*.test.{ts,tsx}"],
    rules: {
      "@typescript-eslint/no-restricted-imports": [
        "error",
        {
          patterns: [
            { regex: "^react(-dom)?(/|$)", message: "logic/ is free of React." },
            { regex: "(^|/)bridge(/|$)", message: "logic/ is free of the bridge." },
          ],
        },
      ],
    },
  },
  {
    // tests take documents apart and put odd values into them
    files: ["**/*.test.{ts,tsx}"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
  {
    // the browser tests and the benchmark runner run in Node
    files: ["**/*.{js,mjs}"],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.node },
  },
  {
    // the browser tests hand functions to the page, which run there
    files: ["e2e/**"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // installed into the page before the interface script
    files: ["e2e/stand_in.js"],
    languageOptions: { sourceType: "script", globals: globals.browser },
  },
]);
