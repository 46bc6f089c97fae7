// A browser stand-in for tests and headless runs: fetches an address and follows its redirects,
// on loopback only, and prints each hop. Usage: node fake-browser.mjs URL [--redact]
// Hops are printed without the values of their query (an authorization code, a state, a token
// may travel there): only the parameters' names.
const loopback = new Set(['127.0.0.1', 'localhost', '[::1]']);

function redacted(address) {
  let url;
  try {
    url = new URL(address);
  } catch {
    return '<not an address>';
  }
  const names = [...url.searchParams.keys()];
  const query = names.length ? '?' + names.map((name) => `${encodeURIComponent(name)}=…`).join('&') : '';
  return `${url.origin}${url.pathname}${query}`;
}

async function browse(start) {
  let url = new URL(start);
  for (let hop = 0; hop < 10; hop++) {
    if (!['http:', 'https:'].includes(url.protocol) || !loopback.has(url.hostname)) {
      console.error(`fake-browser: refusing ${url.origin}: not a loopback address`);
      return 2;
    }
    // The sign-in listener binds 127.0.0.1 only; a real browser falls back to IPv4 too.
    const target = new URL(url);
    if (target.hostname === 'localhost') target.hostname = '127.0.0.1';
    const response = await fetch(target, { redirect: 'manual' });
    console.log(`fake-browser: ${response.status} ${redacted(url.href)}`);
    const location = response.headers.get('location');
    if (response.status >= 300 && response.status < 400 && location) {
      url = new URL(location, url);
      continue;
    }
    await response.text();
    return response.ok ? 0 : 1;
  }
  console.error('fake-browser: too many redirects');
  return 1;
}

// With --redact: prints the address as the log shows it and fetches nothing.
const address = process.argv[2] ?? '';
if (process.argv[3] === '--redact') {
  console.log(redacted(address));
} else {
  browse(address).then((status) => process.exit(status), (error) => {
    console.error(`fake-browser: ${error.message}`);
    process.exit(1);
  });
}
