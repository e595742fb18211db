// Drives the toolbar button's popup in Debian's Chromium (headless, as root) with the Vistrel
// extension loaded unpacked: the popup page is opened in a tab of its own beside a page tab, and the
// test sends one command per line on standard input and reads one JSON answer per line:
//   {"do": "goto", "url"}                      the page tab shows `url`
//   {"do": "popup"}                            opens the popup page; answers once it shows a state
//   {"do": "waitFor", "js"}                    until the expression is true in the popup
//   {"do": "band"}                             the band's buttons as the popup shows them
//   {"do": "menu"}                             the open menu: its groups and items
//   {"do": "click", "selector"} / {"do": "fill", "selector", "text"} / {"do": "press", "key"}
//   {"do": "waitTab", "url"}                   until a tab was sent to `url`; how many tabs there are
//   {"do": "waitBadge", "text"}                until the button's badge shows `text`
//   {"do": "screenshot", "path", "scheme"}     the band (and open menu or box) in "light" or "dark"
//   {"do": "quit"}
//   node chromiumtoolbar.mjs '{"chromium":..., "extension":..., "profile":...}'
// Every wait ends when its condition holds, or fails after `waitMs`.
import { createInterface } from "node:readline";
import { launchWithExtension } from "./chromiumwithextension.mjs";

const job = JSON.parse(process.argv[2]);
const extensionId = "gohalfmanhdbljjfmjjgclcdhomljkdc";
const waitMs = 30000;
const { context, worker, page } = await launchWithExtension(job);
let popup = null;
// Where the tabs were sent, as asked (a page may redirect further).
const navigations = [];
const watch = (tab) => tab.on("request", (request) => {
    if (request.isNavigationRequest() && request.frame() === tab.mainFrame())
        navigations.push(request.url());
});
context.pages().forEach(watch);
context.on("page", watch);

async function until(condition, what) {
    const deadline = Date.now() + waitMs;
    for (;;) {
        const value = await condition();
        if (value)
            return value;
        if (Date.now() > deadline)
            throw new Error(`timed out waiting for ${what}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

function band() {
    return popup.evaluate(() => [...document.querySelectorAll("#band [data-command]")].map((e) => {
        const main = e.classList.contains("split") ? e.querySelector(".main") : e;
        const label = main.querySelector(".label");
        return { command: Number(e.dataset.command), label: label ? label.textContent : "", enabled: !main.disabled,
            visible: !e.hidden, title: main.title };
    }));
}

function menu() {
    return popup.evaluate(() => {
        const shown = document.getElementById("menu");
        if (shown.hidden)
            return null;
        const entries = [];
        for (const child of shown.children) {
            if (child.classList.contains("group"))
                entries.push({ heading: child.querySelector(".heading").textContent,
                    items: [...child.querySelectorAll("[role^=menuitem]")].map((i) => i.textContent) });
            else if (child.matches("[role^=menuitem]"))
                entries.push({ item: child.textContent, checked: child.getAttribute("aria-checked") });
        }
        return { number: Number(shown.dataset.number), entries };
    });
}

async function screenshot(path, scheme) {
    await popup.emulateMedia({ colorScheme: scheme });
    const box = await popup.evaluate(() => {
        let right = 0;
        let bottom = 0;
        for (const id of ["band", "menu", "box"]) {
            const element = document.getElementById(id);
            if (element.hidden)
                continue;
            const rect = element.getBoundingClientRect();
            right = Math.max(right, rect.right);
            bottom = Math.max(bottom, rect.bottom);
        }
        return { x: 0, y: 0, width: Math.ceil(right) + 6, height: Math.ceil(bottom) + 6 };
    });
    await popup.screenshot({ path, clip: box });
    return {};
}

const commands = {
    goto: async (c) => { await page.goto(c.url); await page.bringToFront(); return {}; },
    popup: async () => {
        popup = await context.newPage();
        await popup.setViewportSize({ width: 820, height: 620 });
        await popup.goto(`chrome-extension://${extensionId}/popup.html`);
        await popup.waitForFunction(() => document.body.dataset.ready === "true", null, { timeout: waitMs });
        return {};
    },
    // Evaluated as the developer tools would: the page's content security policy forbids eval.
    waitFor: async (c) => { await until(() => popup.evaluate(c.js), c.js); return {}; },
    band: async () => ({ band: await band() }),
    menu: async () => ({ menu: await menu() }),
    click: async (c) => { await popup.click(c.selector, { timeout: waitMs }); return {}; },
    fill: async (c) => { await popup.fill(c.selector, c.text, { timeout: waitMs }); return {}; },
    press: async (c) => { await popup.keyboard.press(c.key); return {}; },
    waitTab: async (c) => {
        const url = new URL(c.url).href;
        await until(() => navigations.includes(url), `a tab sent to ${url}`);
        return { tabs: context.pages().length };
    },
    waitBadge: async (c) => {
        await until(() => worker.evaluate(async (text) => (await chrome.action.getBadgeText({})) === text, c.text),
            `the badge "${c.text}"`);
        return {};
    },
    screenshot: (c) => screenshot(c.path, c.scheme),
};

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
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
lines.close();
await context.close();
// Standard input would keep the program waiting for more.
process.exit(0);
