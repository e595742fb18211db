// The JavaScript the suite ships, linted with ESLint's recommended rules: the editor's scripts, run
// in a script world of their own in the editor's page, and the browser extension's background script.
// Run from the repository's top folder: `ctest -R lint_javascript` (tests/lint/eslint.sh).
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import globals from "globals";

export default defineConfig([
    {
        files: ["markupdesk/scripts/**/*.js"],
        extends: [js.configs.recommended],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "script",
            globals: { ...globals.browser, qt: "readonly", QWebChannel: "readonly" },
        },
    },
    {
        files: ["webstrip/extension/**/*.js"],
        extends: [js.configs.recommended],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "script",
            globals: { ...globals.browser, ...globals.webextensions, ...globals.serviceworker },
        },
    },
]);
