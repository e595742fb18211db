// The toolbar's background logic in Debian's Firefox ESR (headless, WebDriver BiDi), the extension
// installed as a temporary add-on: its popup cannot be driven here, so the test talks to the
// background script, one command per line on standard input, one JSON answer per line:
//   {"do": "refresh"}                  the state the host gives for the agent now
//   {"do": "waitBadge", "text"}        until the button's badge shows `text` (the host's news)
//   {"do": "quit"}
//   node firefoxtoolbar.mjs '{"firefox":...,"extension":...}'
// The host's manifest must be in ~/.mozilla/native-messaging-hosts, the one place Firefox reads.
import { createInterface } from "node:readline";
import puppeteer from "puppeteer-core";

const job = JSON.parse(process.argv[2]);
const addonId = "webstrip@vistrel.norvane";
const internalId = "7c1d5b4e-2a3f-4e6b-9c8d-0f1e2d3c4b5a";
const waitMs = 30000;
const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: job.firefox,
    headless: true,
    args: ["--remote-allow-system-access"],
    extraPrefsFirefox: { "extensions.webextensions.uuids": JSON.stringify({ [addonId]: internalId }) },
});
try {
    await browser.installExtension(job.extension);
    const background = await browser.newPage();
    // Its load is not reported to the driver: the page is used once its script has run.
    await background.goto(`moz-extension://${internalId}/_generated_background_page.html`, { waitUntil: [] })
        .catch(() => {});
    await background.waitForFunction(() => typeof vistrel === "object", { timeout: waitMs });
    const commands = {
        refresh: async () => ({ state: await background.evaluate(() => vistrel.refresh()) }),
        waitBadge: async (c) => {
            await background.waitForFunction(async (text) => (await browser.action.getBadgeText({})) === text,
                { timeout: waitMs, polling: 50 }, c.text);
            return {};
        },
    };
    for await (const line of createInterface({ input: process.stdin })) {
        const command = JSON.parse(line);
        if (command.do === "quit")
            break;
        let answer;
        try {
            answer = { ok: true, ...(await commands[command.do](command)) };
        } catch (e) {
            answer = { ok: false, error: String(e && e.message ? e.message : e) };
        }
        process.stdout.write(JSON.stringify(answer) + "\n");
    }
} finally {
    await browser.close();
}
// Standard input would keep the program waiting for more.
process.exit(0);
