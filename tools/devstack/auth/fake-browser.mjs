// A browser stand-in for tests and headless runs: fetches an address and follows its redirects,
// on loopback only, and prints each hop. Usage: node fake-browser.mjs URL
const loopback = new Set(['127.0.0.1', 'localhost', '[::1]']);
let url = new URL(process.argv[2] ?? '');
for (let hop = 0; hop < 10; hop++) {
  if (!['http:', 'https:'].includes(url.protocol) || !loopback.has(url.hostname)) {
    console.error(`fake-browser: refusing ${url.origin}: not a loopback address`);
    process.exit(2);
  }
  // The sign-in listener binds 127.0.0.1 only; a real browser falls back to IPv4 too.
  const target = new URL(url);
  if (target.hostname === 'localhost') target.hostname = '127.0.0.1';
  const response = await fetch(target, { redirect: 'manual' });
  console.log(`fake-browser: ${response.status} ${url.href}`);
  const location = response.headers.get('location');
  if (response.status >= 300 && response.status < 400 && location) {
    url = new URL(location, url);
    continue;
  }
  await response.text();
  process.exit(response.ok ? 0 : 1);
}
console.error('fake-browser: too many redirects');
process.exit(1);
