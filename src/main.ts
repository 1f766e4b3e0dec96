// Composition root of the page.
document.getElementById('app')!.textContent = 'Pennaro';
