// OAuth 2.0 stand-in for Google's authorization and token endpoints, on loopback only.
//
//   node oauth-mock.mjs [--port N] [--client-id ID] [--client-secret S] [--redirect-uri URI]
//
// GET /o/oauth2/v2/auth redirects straight back to the redirect address with a code and the
// state; POST /token trades the code for tokens. Both check the client id and the redirect
// address; /token also checks the client secret, that the code is used once, and that the
// request carries a PKCE code_verifier whose S256 challenge matches the one given at
// authorization (the library itself checks nothing when no verifier is sent).
// Prints one line "oauth-mock ready http://127.0.0.1:PORT" once listening; stops on SIGTERM/SIGINT.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { OAuth2Server } from 'oauth2-mock-server';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const host = '127.0.0.1';
const port = Number(option('port', '0'));
const clientId = option('client-id', 'vantorel-test-client.apps.googleusercontent.com');
const clientSecret = option('client-secret', 'vantorel-test-client-secret-0000000');
const redirectUri = option('redirect-uri', 'http://localhost:8000');

// The Google account that signs in.
const account = {
  sub: option('subject', '104200000000000000001'),
  email: option('email', 'ada@example.com'),
  name: option('name', 'Ada Example'),
  picture: option('picture', 'https://example.com/ada.png'),
};

const paths = { authorize: '/o/oauth2/v2/auth', token: '/token' };
const mock = new OAuth2Server(undefined, undefined, { endpoints: paths });
await mock.issuer.keys.generate('RS256');

// code -> { challenge, clientId, redirectUri } for codes issued and not yet used
const issued = new Map();

function s256(verifier) {
  return createHash('sha256').update(verifier, 'ascii').digest('base64url');
}

function refuse(response, status, error, description) {
  response.statusCode = status;
  response.body = { error, error_description: description };
}

mock.service.on('beforeAuthorizeRedirect', (redirect, req) => {
  const code = redirect.url.searchParams.get('code');
  if (code) {
    issued.set(code, {
      challenge: String(req.query.code_challenge),
      clientId: String(req.query.client_id),
      redirectUri: String(req.query.redirect_uri),
    });
  }
});

mock.service.on('beforeTokenSigning', (token) => {
  Object.assign(token.payload, {
    sub: account.sub,
    email: account.email,
    email_verified: true,
    name: account.name,
    picture: account.picture,
  });
});

mock.service.on('beforeResponse', (response, req) => {
  const body = req.body ?? {};
  if (body.grant_type !== 'authorization_code') {
    refuse(response, 400, 'unsupported_grant_type', 'only authorization_code is served');
    return;
  }
  if (body.client_id !== clientId || body.client_secret !== clientSecret) {
    refuse(response, 401, 'invalid_client', 'The OAuth client was not found.');
    return;
  }
  const grant = issued.get(body.code);
  issued.delete(body.code);  // single use, also when the rest of the request is wrong
  if (!grant || grant.clientId !== clientId) {
    refuse(response, 400, 'invalid_grant', 'Malformed auth code.');
    return;
  }
  if (body.redirect_uri !== grant.redirectUri) {
    refuse(response, 400, 'redirect_uri_mismatch', 'Bad Request');
    return;
  }
  if (typeof body.code_verifier !== 'string' || body.code_verifier.length === 0) {
    refuse(response, 400, 'invalid_request', 'code_verifier is required');
    return;
  }
  if (s256(body.code_verifier) !== grant.challenge) {
    refuse(response, 400, 'invalid_grant', 'code_verifier does not match the challenge');
    return;
  }
});

function reject(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  res.end(text + '\n');
}

// Checks the authorization request before the library redirects.
const server = createServer((req, res) => {
  const url = new URL(req.url, `http://${host}`);
  if (req.method === 'GET' && url.pathname === paths.authorize) {
    const q = url.searchParams;
    if (q.get('client_id') !== clientId) return reject(res, 401, 'invalid_client');
    if (q.get('redirect_uri') !== redirectUri) return reject(res, 400, 'redirect_uri_mismatch');
    if (q.get('response_type') !== 'code') return reject(res, 400, 'unsupported_response_type');
    if (q.get('code_challenge_method') !== 'S256' || !q.get('code_challenge'))
      return reject(res, 400, 'invalid_request: PKCE S256 is required');
    if (!q.get('state')) return reject(res, 400, 'invalid_request: state is required');
  }
  mock.service.requestHandler(req, res);
});

server.listen(port, host, () => {
  const { port: bound } = server.address();
  mock.issuer.url = `http://${host}:${bound}`;
  process.stdout.write(`oauth-mock ready http://${host}:${bound}\n`);
});
server.on('error', (error) => {
  process.stderr.write(`oauth-mock: ${error.message}\n`);
  process.exit(1);
});

function stop() {
  server.close(() => process.exit(0));
  setTimeout(() => process.exit(0), 1000).unref();
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
