// Which language the page speaks: ?lang=ja or ?lang=en decides; otherwise
// Japanese for a browser whose first language is Japanese, else English.
export function chooseLanguage(search, languages) {
  const forced = new URLSearchParams(search).get('lang');
  if (forced === 'ja' || forced === 'en') return forced;
  const first = (languages && languages[0]) || '';
  return first.toLowerCase().startsWith('ja') ? 'ja' : 'en';
}
